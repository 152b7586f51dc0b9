// How a run ends: normally (every open file closed, the terminal given back)
// or after a file failure that the program does not handle.
#pragma once

#include "file_status.h"

namespace catalogue {

// First call of every program: names it, makes sure standard input, output
// and error are open (so no file of the run can land on them), and ignores
// SIGPIPE and SIGXFSZ so that a closed pipe or the file-size limit come back
// as errors. A program with a dialogue then calls StartConsole().
void StartRun(const char* program_name);

// The name shown in the failure report, at most 8 characters. A sub-program
// sets its own while it runs.
void SetProgramName(const char* name);
const char* ProgramName();

// Flushes the console, gives back the terminal, closes every open file and
// exits with `exit_code`. Nothing more is shown.
[[noreturn]] void EndRun(int exit_code);

// Gives back the terminal, writes the two report lines to the error output,
// closes every open file and exits with code 99.
[[noreturn]] void FatalFileError(FileStatus status, CallSite site);

}  // namespace catalogue
