// What each signal does to a run, in one place. The end of the run and the
// console's handlers follow it:
// - SIGPIPE and SIGXFSZ are ignored, so that a closed pipe and the limit on
//   file size come back as errors of the call that met them;
// - a signal that whoever started the run ignores stays ignored (nohup);
// - every other signal whose default action ends a process gives the
//   terminal back and ends the run by that same signal, so the caller sees
//   how it ended; the crash signals take their course once the terminal is
//   back; a stop gives the terminal back until the run is continued.
#pragma once

#include <signal.h>

#include <csignal>
#include <iterator>

namespace catalogue {

// Signals of a fault in the program itself.
inline constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL,
                                        SIGABRT};
inline constexpr int kCrashSignalCount = std::size(kCrashSignals);

// Every signal whose default action ends the process, but the crash
// signals and the two the run ignores: the real-time signals among them.
sigset_t EndingSignals();

// The ending signals, and the stop and continue of a job.
sigset_t HandledSignals();

// Done once, as the run starts: notes which signals whoever started the
// run ignores, then ignores SIGPIPE and SIGXFSZ.
void TakeSignalsOver();

// True when `sig` was ignored when the run started (as under nohup).
bool IgnoredAtStart(int sig);

// Puts the default action of `sig` back and raises it, let in even where
// blocked: ends the process, or, for a stop, returns once it is continued,
// with the mask as it was. Async-signal-safe.
void RaiseByDefault(int sig);

// A step that must be taken even when a signal ends the run at once, in
// the middle of a call (the end steps do not run then): async-signal-safe,
// quick, and harmless when there is nothing for it to do. DieBySignal
// takes it first. One is kept.
void SetUrgentStep(void (*step)());

// Ends the process by `sig` at once: its default action back, unblocked
// and raised, so the parent sees a death by it (a shell shows 128 + the
// number). A signal ignored at the start gives exit code 128 + sig instead.
// Async-signal-safe.
[[noreturn]] void DieBySignal(int sig);

}  // namespace catalogue
