#include "program_args.h"

#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstring>
#include <string>

#include "run_end.h"

#ifndef CATALOGUE_VERSION
#error "CATALOGUE_VERSION must be set by the build"
#endif

namespace catalogue {
namespace {

struct Help {
  const char* program;
  const char* text;  // after the usage line
};

constexpr Help kHelp[] = {
    {"TINIT",
     "Makes a fresh catalogue: creates tunez.dat in the current directory,\n"
     "or empties the catalogue there without asking, and stores only the\n"
     "seed item. It asks nothing and shows nothing, and ends when the file\n"
     "is ready.\n"},
    {"TUNEZ",
     "Adds items to the catalogue tunez.dat in the current directory: asks\n"
     "for the title, package type and artist of each and stores it under\n"
     "the next number. The dialogue ends at a blank title, or at any answer\n"
     "but Y to \"ADD ANOTHER MUSIC RECORD (Y/N)?\".\n"},
    {"TUNEZCHG",
     "Changes items of the catalogue tunez.dat in the current directory:\n"
     "finds an item by title, shows it and the ones after it, and rewrites\n"
     "its title, package type or artist. The dialogue ends at a blank title,\n"
     "at N to \"SEE NEXT RECORD (Y/N)?\", or at field number 0.\n"},
    {"TUNEZDEL",
     "Deletes items of the catalogue tunez.dat in the current directory:\n"
     "finds an item by title, shows it and the ones after it, and deletes\n"
     "the one shown on Y. The dialogue ends with that delete, at a blank\n"
     "title, or at N to \"SEE NEXT RECORD (Y/N)?\".\n"},
    {"TLIST",
     "Lists the catalogue tunez.dat in the current directory in title\n"
     "order, 18 items a page, with a running count. Press Enter at each\n"
     "pause; the listing ends after the pause below the last page.\n"},
    {"TLIST2",
     "Lists the catalogue tunez.dat in the current directory in package\n"
     "type order, 18 items a page, with a running count. Press Enter at\n"
     "each pause; the listing ends after the pause below the last page.\n"},
};

const char* HelpText(const char* program) {
  for (const Help& h : kHelp)
    if (std::strcmp(h.program, program) == 0) return h.text;
  return "";
}

// Writes all of `text` to `fd`; false when it could not.
bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// A text that could not be written ends with 1, said on the error output
// unless the pipe was closed.
[[noreturn]] void Answer(const std::string& name, const std::string& text) {
  if (WriteAll(STDOUT_FILENO, text)) _exit(0);
  int err = errno;
  if (err != EPIPE) {
    char line[160];
    std::size_t n = OutputErrorLine(name.c_str(), err, line);
    WriteAll(STDERR_FILENO, std::string(line, n));
  }
  _exit(1);
}

// The argument as it can safely stand in one line: printable ASCII as it
// is, every other byte as \xHH, cut short when it is long.
std::string Shown(const char* arg) {
  constexpr std::size_t kMaxShown = 64;
  std::string out;
  std::size_t len = std::strlen(arg);
  for (std::size_t i = 0; i < len && i < kMaxShown; ++i) {
    unsigned char c = static_cast<unsigned char>(arg[i]);
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  if (len > kMaxShown) out += "...";
  return out;
}

bool Is(const char* arg, const char* name) { return std::strcmp(arg, name) == 0; }

}  // namespace

void HandleArguments(int argc, char** argv, const char* program_name) {
  if (argc <= 1) return;
  const std::string name = program_name;
  const char* first = argv[1];
  if (argc == 2 && (Is(first, "--help") || Is(first, "-h")))
    Answer(name, "Usage: " + name + " [--help | --version]\n" +
           HelpText(program_name) + "Manual: man " + name +
           " (the file: man 5 tunez.dat)\n");
  if (argc == 2 && Is(first, "--version"))
    Answer(name, name + " " CATALOGUE_VERSION "\n");
  bool known = Is(first, "--help") || Is(first, "-h") || Is(first, "--version");
  const char* wrong = known ? argv[2] : first;
  WriteAll(STDERR_FILENO, name + ": unexpected argument '" + Shown(wrong) +
                              "'; it takes none (see " + name + " --help)\n");
  _exit(2);
}

}  // namespace catalogue
