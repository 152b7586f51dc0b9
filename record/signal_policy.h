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

// Done once, as the run starts: ignores SIGPIPE and SIGXFSZ, noting
// whether whoever started the run ignored them.
void TakeSignalsOver();

// Gives `sig` `action`, unless whoever started the run ignores it: then it
// stays ignored, and that is noted. One call of sigaction for a signal
// taken over; the caller blocks `sig` around it, so that it cannot arrive
// while `action` stands in for an ignoring.
void InstallUnlessIgnored(int sig, const struct sigaction& action);

// True when `sig` was found ignored as the run took it over (as under
// nohup): SIGPIPE, SIGXFSZ and the signals given to InstallUnlessIgnored.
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
