// The command line. The programs take no arguments; this answers the ones
// every command here is expected to know, before anything else is done.
#pragma once

namespace catalogue {

// What a program says of itself.
struct Program {
  const char* name;
  // What --help says after its usage line: what the program does and how
  // its dialogue ends, in lines ending LF.
  const char* help;
};

// Called by StartRun, first. Returns only when there is no argument.
// Otherwise ends the process without opening tunez.dat or touching the
// terminal: "--help" or "-h" alone prints the help text and "--version"
// alone one line with the version, both on standard output and exit 0 (1
// when that output cannot be written); anything else is one line on
// standard error that names the argument, and exit 2.
void HandleArguments(int argc, char** argv, const Program& program);

}  // namespace catalogue
