#include "signal_policy.h"

#include <unistd.h>

namespace catalogue {
namespace {

// Other than the crash signals and the two the run ignores (their causes
// come back as errors). The real-time signals are added to the set.
constexpr int kEnding[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT,   SIGUSR1,
                           SIGUSR2, SIGALRM,   SIGVTALRM, SIGPROF, SIGXCPU,
                           SIGPWR,  SIGSYS,    SIGTRAP, SIGSTKFLT, SIGIO};

bool g_ignored_at_start[NSIG];
void (*volatile g_urgent_step)() = nullptr;

// The action `sig` had before `action` took its place; one that ignored
// it is put back and noted.
void InstallLearning(int sig, const struct sigaction& action) {
  struct sigaction old;
  if (sigaction(sig, &action, &old) != 0) return;
  g_ignored_at_start[sig] = !(old.sa_flags & SA_SIGINFO) &&
                            old.sa_handler == SIG_IGN;
  if (g_ignored_at_start[sig]) sigaction(sig, &old, nullptr);
}

}  // namespace

sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kEnding) sigaddset(&set, sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&set, sig);
  return set;
}

sigset_t HandledSignals() {
  sigset_t set = EndingSignals();
  sigaddset(&set, SIGTSTP);
  sigaddset(&set, SIGCONT);
  return set;
}

void TakeSignalsOver() {
  struct sigaction ignore = {};
  sigemptyset(&ignore.sa_mask);
  ignore.sa_handler = SIG_IGN;
  InstallLearning(SIGPIPE, ignore);
  InstallLearning(SIGXFSZ, ignore);
}

void InstallUnlessIgnored(int sig, const struct sigaction& action) {
  if (sig > 0 && sig < NSIG) InstallLearning(sig, action);
}

bool IgnoredAtStart(int sig) {
  return sig > 0 && sig < NSIG && g_ignored_at_start[sig];
}

void RaiseByDefault(int sig) {
  struct sigaction fallback = {};
  sigemptyset(&fallback.sa_mask);
  fallback.sa_handler = SIG_DFL;
  sigaction(sig, &fallback, nullptr);
  sigset_t just_it, mask;
  sigemptyset(&just_it);
  sigaddset(&just_it, sig);
  // Pending until the unblock, which delivers it before it returns.
  raise(sig);
  sigprocmask(SIG_UNBLOCK, &just_it, &mask);
  sigprocmask(SIG_SETMASK, &mask, nullptr);
}

void SetUrgentStep(void (*step)()) { g_urgent_step = step; }

void DieBySignal(int sig) {
  if (void (*step)() = g_urgent_step) step();
  if (!IgnoredAtStart(sig)) RaiseByDefault(sig);
  _exit(128 + sig);
}

}  // namespace catalogue
