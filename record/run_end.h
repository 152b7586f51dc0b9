// How a run ends: normally, after a file failure that the program does not
// handle, or by a signal. A leaf: the layers register what has to happen at
// the end (the console gives the terminal back, the store closes its files)
// and this file runs those steps in order, then exits.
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

// The stages of the end, in the order they run. The failure report is
// written between them: after the terminal is given back, before the files
// are closed.
enum class EndStage { kRestoreTerminal, kCloseFiles };
using EndStep = void (*)();

// Registers `step` to run at the end, in its stage, in registration order.
// Registering the same step twice keeps one.
void AtEnd(EndStage stage, EndStep step);

// A step may set how the run ends after all: a signal that arrived, or
// output that could not be written. 0 leaves the exit code as asked.
void SetEndingExitCode(int exit_code);

// Runs every end step and exits with `exit_code`. Nothing more is shown.
[[noreturn]] void EndRun(int exit_code);

// Gives back the terminal, writes the two report lines to the error output,
// closes every open file and exits with code 99.
[[noreturn]] void FatalFileError(FileStatus status, CallSite site);

}  // namespace catalogue
