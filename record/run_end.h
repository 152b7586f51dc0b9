// How a run ends: normally, after a file failure that the program does not
// handle, or by a signal. A leaf: the layers register what has to happen at
// the end (the console gives the terminal back, the store closes its files)
// and this file runs those steps in order, then exits.
#pragma once

#include <cstddef>

#include "file_status.h"

namespace catalogue {

// First call of every program: names it, makes sure standard input, output
// and error are open (so no file of the run can land on them), notes which
// signals whoever started the run ignores, and ignores SIGPIPE and SIGXFSZ
// so that a closed pipe or the file-size limit come back as errors. A
// program with a dialogue then calls StartConsole().
void StartRun(const char* program_name);

// True when `sig` was ignored when the run started (as under nohup).
bool IgnoredAtStart(int sig);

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

// A step may set that the run ends by `sig` after all (output that could
// not be written: SIGPIPE). The first one set holds.
void SetEndingSignal(int sig);

// A step may set that standard output could not be written for `err`
// (anything but a closed pipe or a terminal that is gone: a full disk, an
// I/O error, the file-size limit). The run then ends with exit code 1 after
// one line on the error output, "PROGRAM: standard output: REASON". The
// first one set holds; a signal the run ends by comes first.
void SetOutputError(int err);

// Runs every end step still to run, then ends the run as SetOutputError
// says.
[[noreturn]] void EndRunOnOutputError(int err);

// The line of SetOutputError for `program` (its name, trailing spaces
// dropped) and `err` into `line`; its length.
std::size_t OutputErrorLine(const char* program, int err, char (&line)[160]);

// The signal the run is ending by, once EndRunBySignal() or
// SetEndingSignal() named one; else 0. A step then drops what it would
// still have written.
int EndingSignal();

// Runs every end step and exits with `exit_code`, or ends by the signal a
// step set, or as an output error that a step set says.
[[noreturn]] void EndRun(int exit_code);

// Runs every end step still to run, then ends the run by `sig` itself (see
// DieBySignal); `sig` is held back meanwhile. Also called from a signal
// handler that interrupted the main flow where no step is half done.
[[noreturn]] void EndRunBySignal(int sig);

// Puts the default action of `sig` back and raises it, let in even where
// blocked: ends the process, or, for a stop, returns once it is continued,
// with the mask as it was. Async-signal-safe.
void RaiseByDefault(int sig);

// Ends the process by `sig` at once, no step run: its default action back,
// unblocked and raised, so the parent sees a death by it (a shell shows 128
// + the number). A signal ignored at the start gives exit code 128 + sig
// instead. Async-signal-safe.
[[noreturn]] void DieBySignal(int sig);

// Gives back the terminal, writes the two report lines to the error output,
// closes every open file and exits with code 99.
[[noreturn]] void FatalFileError(FileStatus status, CallSite site);

}  // namespace catalogue
