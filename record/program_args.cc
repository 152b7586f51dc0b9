#include "program_args.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "run_end.h"
#include "write_all.h"

#ifndef CATALOGUE_VERSION
#error "CATALOGUE_VERSION must be set by the build"
#endif

namespace catalogue {
namespace {

// Where every program's catalogue is.
constexpr char kWhere[] =
    "The catalogue is tunez.dat in the current directory, unless the\n"
    "environment variable TUNEZ_CATALOGUE names another file, or gives a\n"
    "postgresql:// (or postgres://) URI for a catalogue on a database server.\n";

bool WriteText(int fd, const std::string& text) {
  return WriteAll(fd, text.data(), text.size());
}

// A text that could not be written ends with 1, said on the error output
// unless the pipe was closed.
[[noreturn]] void Answer(const std::string& name, const std::string& text) {
  if (WriteText(STDOUT_FILENO, text)) _exit(0);
  int err = errno;
  if (err != EPIPE) {
    char line[160];
    WriteAll(STDERR_FILENO, line, OutputErrorLine(name.c_str(), err, line));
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

void HandleArguments(int argc, char** argv, const Program& program) {
  if (argc <= 1) return;
  const std::string name = program.name;
  const char* first = argv[1];
  if (argc == 2 && (Is(first, "--help") || Is(first, "-h")))
    Answer(name, "Usage: " + name + " [--help | --version]\n" +
           program.help + kWhere + "Manual: man " + name +
           " (the file: man 5 tunez.dat)\n");
  if (argc == 2 && Is(first, "--version"))
    Answer(name, name + " " CATALOGUE_VERSION "\n");
  bool known = Is(first, "--help") || Is(first, "-h") || Is(first, "--version");
  const char* wrong = known ? argv[2] : first;
  WriteText(STDERR_FILENO, name + ": unexpected argument '" + Shown(wrong) +
                              "'; it takes none (see " + name + " --help)\n");
  _exit(2);
}

}  // namespace catalogue
