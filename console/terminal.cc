#include "terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "run_end.h"
#include "signal_policy.h"
#include "unique_fd.h"

namespace catalogue::terminal {
namespace {

// Our mode for the keys. ISIG stays, so the interrupt, stop and quit keys
// stay signals; OPOST stays, so the output of other writers to the terminal
// keeps its line ends, and only ONLCR goes, so our CR LF is not made CR CR LF.
// IEXTEN goes so Ctrl-V and Ctrl-O reach us (and are ignored), IXON so
// Ctrl-S cannot freeze the screen.
termios KeyMode(termios t) {
  t.c_iflag &= ~(ICRNL | INLCR | IGNCR | ISTRIP | IXON);
  t.c_oflag &= ~(ONLCR | OCRNL | ONOCR);
  t.c_lflag &= ~(ICANON | ECHO | ECHONL | IEXTEN);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

// With only standard output on the terminal the keys are not ours, but the
// line ends still are.
termios OutputMode(termios t) {
  t.c_oflag &= ~(ONLCR | OCRNL | ONOCR);
  return t;
}

// Keeps the handlers out while the main flow changes what they read.
class BlockedSignals {
 public:
  explicit BlockedSignals(bool with_ttou) {
    sigset_t set = HandledSignals();
    // Giving the terminal back must not stop a background run: a blocked
    // SIGTTOU lets tcsetattr through.
    if (with_ttou) sigaddset(&set, SIGTTOU);
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~BlockedSignals() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  BlockedSignals(const BlockedSignals&) = delete;
  BlockedSignals& operator=(const BlockedSignals&) = delete;

 private:
  sigset_t old_;
};

// One terminal device the run changed: its own settings and ours.
struct Device {
  int fd;
  termios own;
  termios ours;
};

// The one owner of the terminal state. Every member the handlers use is
// async-signal-safe to read; the main flow changes the devices only with
// the handlers blocked.
class Hold {
 public:
  void Start(bool only_for_a_screen);
  int OpenControlling();
  void Finish();
  int key_fd() const { return key_fd_; }
  bool output_is_terminal() const { return output_is_terminal_; }
  // Only the main flow changes the depth; a handler that sees it ends the
  // run, so no read and write of it is ever torn by one that returns.
  void Rest(int step) { at_rest_ = at_rest_ + step; }

 private:
  void Add(int fd, const termios& own, const termios& ours);
  void Take();
  // Safe inside a signal handler.
  void GiveBack();
  void TakeIfForeground();
  static struct sigaction StopAction();
  void InstallStop();

  static void OnEnding(int sig);
  static void OnStop(int sig);
  static void OnContinue(int sig);
  static void OnCrash(int sig, siginfo_t* info, void* context);

  Device devices_[2];
  volatile sig_atomic_t count_ = 0;
  volatile sig_atomic_t wanted_ = 0;   // between Start and Finish
  volatile sig_atomic_t taken_ = 0;    // our mode may be on the devices
  volatile sig_atomic_t at_rest_ = 0;  // depth of AtRest
  volatile sig_atomic_t ending_ = 0;   // the end steps have begun
  bool started_ = false;
  bool output_is_terminal_ = false;
  int key_fd_ = -1;
  struct sigaction crash_previous_[kCrashSignalCount];
};

Hold g_hold;

// A stack overflow still reaches the crash handler.
alignas(16) char g_signal_stack[64 * 1024];


void Hold::Start(bool only_for_a_screen) {
  if (started_) return;
  started_ = true;
  output_is_terminal_ = isatty(1) == 1;
  int fd = isatty(0) == 1 ? 0 : (output_is_terminal_ ? 1 : -1);
  if (only_for_a_screen && !output_is_terminal_) fd = -1;

  stack_t current;
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
    stack_t ours = {};
    ours.ss_sp = g_signal_stack;
    ours.ss_size = sizeof g_signal_stack;
    sigaltstack(&ours, nullptr);
  }
  // None of them arrives while its handler is put in: a signal that
  // whoever started the run ignores stays ignored, and is not handled
  // meanwhile.
  sigset_t handled = HandledSignals(), before;
  sigprocmask(SIG_BLOCK, &handled, &before);
  struct sigaction action = {};
  action.sa_mask = handled;
  sigaddset(&action.sa_mask, SIGTTOU);
  // No SA_RESTART: a wait cut short by a stop or a continue comes back with
  // EINTR, so a key half read (ESC and the rest) is waited for again.
  action.sa_handler = OnEnding;
  sigset_t ending = EndingSignals();
  for (int sig = 1; sig < NSIG; ++sig)
    if (sigismember(&ending, sig) == 1) InstallUnlessIgnored(sig, action);
  InstallUnlessIgnored(SIGTSTP, StopAction());
  struct sigaction resume = {};
  sigemptyset(&resume.sa_mask);
  resume.sa_handler = OnContinue;
  sigaction(SIGCONT, &resume, nullptr);
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  action.sa_sigaction = OnCrash;
  for (int i = 0; i < kCrashSignalCount; ++i)
    sigaction(kCrashSignals[i], &action, &crash_previous_[i]);
  // Whoever started the run may have left the ending signals blocked: they
  // would then wait for ever instead of ending it.
  for (int sig = 1; sig < NSIG; ++sig)
    if (sigismember(&ending, sig) == 1) sigdelset(&before, sig);
  sigprocmask(SIG_SETMASK, &before, nullptr);

  termios own;
  if (fd >= 0 && tcgetattr(fd, &own) == 0) {
    Add(fd, own, fd == 0 ? KeyMode(own) : OutputMode(own));
    if (fd == 0) key_fd_ = 0;
  }
  wanted_ = 1;
  Take();
}

void Hold::Add(int fd, const termios& own, const termios& ours) {
  BlockedSignals blocked(false);
  if (count_ == 2) return;
  devices_[count_] = Device{fd, own, ours};
  count_ = count_ + 1;
}

// Marked taken first: a signal that comes between two of these calls
// gives back what is already ours.
void Hold::Take() {
  taken_ = 1;
  for (int i = 0; i < count_; ++i)
    tcsetattr(devices_[i].fd, TCSANOW, &devices_[i].ours);
}

// The descriptor stays open to the end of the run: the keys come from it.
int Hold::OpenControlling() {
  UniqueFd tty(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
  termios own;
  if (!tty.valid() || tcgetattr(tty.get(), &own) != 0) return -1;
  int fd = tty.Release();
  bool held = false;
  {
    BlockedSignals blocked(false);
    // Standard output may be this terminal, already held for its line ends:
    // its own settings were saved then, before we changed them. /dev/tty
    // has a device number of its own, so the test is whether the held one
    // is the controlling terminal.
    pid_t session = getsid(0);
    for (int i = 0; i < count_; ++i) {
      if (tcgetsid(devices_[i].fd) == session) {
        devices_[i].ours = KeyMode(devices_[i].own);
        held = true;
      }
    }
    wanted_ = 1;
  }
  if (!held) Add(fd, own, KeyMode(own));
  Take();
  key_fd_ = fd;
  return fd;
}

// The end steps have begun (this is the first of them), so from here on a
// signal ends the run at once.
void Hold::Finish() {
  ending_ = 1;
  wanted_ = 0;
  BlockedSignals blocked(true);
  GiveBack();
}

void Hold::GiveBack() {
  if (!taken_) return;
  taken_ = 0;
  // Last taken first, so the settings saved first are the ones left.
  for (int i = count_; i-- > 0;)
    tcsetattr(devices_[i].fd, TCSANOW, &devices_[i].own);
}

// A run continued in the background must not touch the terminal: the
// shell's settings are in force there, and a tcsetattr() would stop it.
void Hold::TakeIfForeground() {
  if (!wanted_ || count_ == 0) return;
  pid_t group = getpgrp();
  for (int i = 0; i < count_; ++i)
    if (tcgetpgrp(devices_[i].fd) != group) return;
  Take();
}

struct sigaction Hold::StopAction() {
  struct sigaction action = {};
  action.sa_mask = HandledSignals();
  sigaddset(&action.sa_mask, SIGTTOU);
  action.sa_handler = OnStop;
  return action;
}

void Hold::InstallStop() {
  struct sigaction action = StopAction();
  sigaction(SIGTSTP, &action, nullptr);
}

// The terminal first (tcsetattr() is safe here), then the end. Blocked in a
// wait for a key or for output, the main flow holds nothing half done, so
// the end steps run here and the files are closed the ordinary way, with
// every ending signal let in again so that a second one cuts that short.
// Anywhere else (a file operation blocked on a lock or busy) the run ends
// at once, as safe for the file as a kill: every acknowledged change is
// already committed.
void Hold::OnEnding(int sig) {
  g_hold.wanted_ = 0;
  g_hold.GiveBack();
  if (g_hold.at_rest_ > 0 && !g_hold.ending_) {
    g_hold.ending_ = 1;
    g_hold.at_rest_ = 0;
    sigset_t ending = EndingSignals();
    sigprocmask(SIG_UNBLOCK, &ending, nullptr);
    EndRunBySignal(sig);
  }
  DieBySignal(sig);
}

void Hold::OnStop(int) {
  int saved_errno = errno;
  g_hold.GiveBack();
  RaiseByDefault(SIGTSTP);  // stops here until SIGCONT
  g_hold.InstallStop();
  g_hold.TakeIfForeground();
  errno = saved_errno;
}

void Hold::OnContinue(int) {
  int saved_errno = errno;
  g_hold.TakeIfForeground();
  errno = saved_errno;
}

// The terminal first, then the signal takes its course under the action it
// had before (the default, unless a tool such as a sanitizer put its own).
void Hold::OnCrash(int sig, siginfo_t* info, void*) {
  g_hold.GiveBack();
  for (int i = 0; i < kCrashSignalCount; ++i) {
    if (kCrashSignals[i] != sig) continue;
    struct sigaction previous = g_hold.crash_previous_[i];
    if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN)
      previous.sa_handler = SIG_DFL;
    sigaction(sig, &previous, nullptr);
  }
  // A fault repeats when the instruction runs again; a sent signal, such as
  // abort()'s, has to be sent again. It waits until this handler returns.
  if (info == nullptr || info->si_code <= 0) raise(sig);
}

}  // namespace

void Start(bool only_for_a_screen) { g_hold.Start(only_for_a_screen); }
int KeyFd() { return g_hold.key_fd(); }
bool OutputIsTerminal() { return g_hold.output_is_terminal(); }
int OpenControlling() { return g_hold.OpenControlling(); }
void Finish() { g_hold.Finish(); }

// The fences keep the compiler from moving the mark across the call it
// brackets; the handler runs on this same thread.
AtRest::AtRest() {
  g_hold.Rest(1);
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

AtRest::~AtRest() {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_hold.Rest(-1);
}

}  // namespace catalogue::terminal
