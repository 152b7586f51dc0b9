// A small program on the console alone, for the terminal tests. argv[1]
// lists its steps, comma-separated (default "32,8,1,d"):
//   <n>    prompt "A<n>>", read an answer of width n into a field of dots,
//          then show the field as "[...]" (other than printable ASCII as \xHH)
//   d      prompt "D>", read a one-digit number the same way
//   abort  abort()
//   flood  show lines without end
//   fatal  end with the file-failure report
// After the last step it shows "END" and ends the run with exit code 0.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console.h"
#include "file_status.h"
#include "run_end.h"

namespace {

using catalogue::LineEnd;

void ShowVisible(const char* field, std::size_t width) {
  char line[4 * 256 + 3];
  std::size_t n = 0;
  line[n++] = '[';
  for (std::size_t i = 0; i < width; ++i) {
    unsigned char c = static_cast<unsigned char>(field[i]);
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      line[n++] = static_cast<char>(c);
    } else {
      n += static_cast<std::size_t>(std::snprintf(line + n, 5, "\\x%02X", c));
    }
  }
  line[n++] = ']';
  catalogue::Show(line, n, LineEnd::kYes);
}

void Step(const char* step) {
  if (std::strcmp(step, "d") == 0) {
    char digit[1] = {'.'};
    catalogue::Show("D>", LineEnd::kNo);
    catalogue::ReadDigit(digit);
    ShowVisible(digit, 1);
  } else if (std::strcmp(step, "abort") == 0) {
    std::abort();
  } else if (std::strcmp(step, "flood") == 0) {
    for (;;) catalogue::Show("FLOOD LINE", LineEnd::kYes);
  } else if (std::strcmp(step, "fatal") == 0) {
    catalogue::FatalFileError(catalogue::kIoFailure, catalogue::CallSite{0x42});
  } else {
    int width = std::atoi(step);
    if (width < 1 || width > 256) width = 1;
    char field[256];
    std::memset(field, '.', sizeof field);
    char prompt[8];
    int n = std::snprintf(prompt, sizeof prompt, "A%d>", width);
    catalogue::Show(prompt, static_cast<std::size_t>(n), LineEnd::kNo);
    catalogue::ReadAnswer(field, static_cast<std::size_t>(width));
    ShowVisible(field, static_cast<std::size_t>(width));
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Its one argument is the probe's own, not the command line's.
  char* no_arguments[] = {argv[0], nullptr};
  catalogue::StartRun({"PROBE", ""}, 1, no_arguments);
  catalogue::StartConsole();
  char steps[256] = "32,8,1,d";
  if (argc > 1) std::snprintf(steps, sizeof steps, "%s", argv[1]);
  for (char* step = std::strtok(steps, ","); step != nullptr;
       step = std::strtok(nullptr, ","))
    Step(step);
  catalogue::Show("END", LineEnd::kYes);
  catalogue::EndRun(0);
}
