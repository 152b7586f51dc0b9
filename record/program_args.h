// The command line. The programs take no arguments; this answers the ones
// every command here is expected to know, before anything else is done.
#pragma once

namespace catalogue {

// First call of every program, before StartRun. Returns only when there is
// no argument. Otherwise ends the process without opening tunez.dat or
// touching the terminal: "--help" or "-h" alone prints the help text and
// "--version" alone one line with the version, both on standard output and
// exit 0 (1 when that output cannot be written); anything else is one line
// on standard error that names the argument, and exit 2.
void HandleArguments(int argc, char** argv, const char* program_name);

}  // namespace catalogue
