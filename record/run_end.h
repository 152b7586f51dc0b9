// How a run ends: normally, after a file failure that the program does not
// handle, or by a signal. A leaf: the layers register what has to happen at
// the end (the console gives the terminal back, the store closes its files)
// and this file runs those steps in order, then exits.
#pragma once

#include <cstddef>

#include "file_status.h"
#include "program_args.h"

namespace catalogue {

// First call of every program. Answers its arguments (HandleArguments:
// with any, the process ends there, nothing opened or touched), names the
// run, makes sure standard input, output and error are open (so no file of
// the run can land on them) and takes the signals over (signal_policy.h).
// A program with a dialogue then calls StartConsole().
void StartRun(const Program& program, int argc, char** argv);

// The name shown in the failure report, at most 8 characters. A sub-program
// sets its own while it runs.
void SetProgramName(const char* name);
// That name, padded with spaces to 8.
const char* ProgramName();

// The stages of the end, in the order they run. The failure report is
// written between them: after the terminal is given back, before the files
// are closed.
enum class EndStage { kRestoreTerminal, kCloseFiles };
using EndStep = void (*)();

// A step on the list of its stage, kept by RegisterEndStep<step>(): the
// list needs no room of its own, so no step is ever left off it.
struct EndStepEntry {
  EndStep step;
  EndStepEntry* next = nullptr;
  bool listed = false;
};
void RegisterEndStep(EndStage stage, EndStepEntry& entry);

// Registers `step` to run at the end, in `stage`, after the steps
// registered before it. A step registered again, before the end has run
// it, is run once.
template <EndStep step>
void RegisterEndStep(EndStage stage) {
  static EndStepEntry entry{step};
  RegisterEndStep(stage, entry);
}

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

// Gives back the terminal, writes the two report lines to the error output
// (and the failure's own words as a third, when the store noted some),
// closes every open file and exits with code 99.
[[noreturn]] void FatalFileError(FileStatus status, CallSite site);

// Notes the words that explain the next failure report (a server's own
// message), or clears them with "". Kept to one line of at most 300 bytes;
// the caller has already made every byte printable.
void SetFailureDetail(const char* text);
// The words noted last; "" when none.
const char* FailureDetail();

}  // namespace catalogue
