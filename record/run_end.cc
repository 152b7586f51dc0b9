#include "run_end.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace catalogue {
namespace {

char g_program_name[9] = "        ";

constexpr int kStages = 2;
constexpr int kStepsPerStage = 4;
EndStep g_steps[kStages][kStepsPerStage];
volatile std::sig_atomic_t g_ending_signal = 0;
int g_output_error = 0;
bool g_ignored_at_start[NSIG];

void WriteAll(int fd, const char* text, std::size_t len) {
  while (len > 0) {
    ssize_t n = write(fd, text, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    len -= static_cast<std::size_t>(n);
  }
}

// Each step runs once, even when a step ends the run again.
void RunStage(EndStage stage) {
  for (EndStep& slot : g_steps[static_cast<int>(stage)]) {
    EndStep step = slot;
    slot = nullptr;
    if (step != nullptr) step();
  }
}

// A terminal that adds the CR itself (its own settings, given back by
// now) is given LF alone, so each report line ends CR LF as it arrives.
const char* ReportLineEnd() {
  termios settings;
  if (isatty(2) && tcgetattr(2, &settings) == 0 &&
      (settings.c_oflag & OPOST) != 0 && (settings.c_oflag & ONLCR) != 0)
    return "\n";
  return "\r\n";
}

[[noreturn]] void EndAfterSteps(int exit_code) {
  if (g_ending_signal != 0) DieBySignal(g_ending_signal);
  if (g_output_error != 0) {
    char line[160];
    WriteAll(2, line, OutputErrorLine(g_program_name, g_output_error, line));
    std::_Exit(1);
  }
  std::_Exit(exit_code);
}

}  // namespace

std::size_t OutputErrorLine(const char* program, int err, char (&line)[160]) {
  std::size_t name = std::strlen(program);
  while (name > 0 && program[name - 1] == ' ') --name;
  int n = std::snprintf(line, sizeof line, "%.*s: standard output: %s\n",
                        static_cast<int>(name), program, std::strerror(err));
  if (n < 0) return 0;
  return static_cast<std::size_t>(n) < sizeof line ? static_cast<std::size_t>(n)
                                                   : sizeof line - 1;
}

void SetOutputError(int err) {
  if (g_output_error == 0) g_output_error = err;
}

void EndRunOnOutputError(int err) {
  SetOutputError(err);
  RunStage(EndStage::kRestoreTerminal);
  RunStage(EndStage::kCloseFiles);
  EndAfterSteps(1);
}

void StartRun(const char* program_name) {
  SetProgramName(program_name);
  // A closed standard descriptor would be handed to the next file opened,
  // and the dialogue would then read or write the catalogue itself.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction old;
    g_ignored_at_start[sig] = sigaction(sig, nullptr, &old) == 0 &&
                              !(old.sa_flags & SA_SIGINFO) &&
                              old.sa_handler == SIG_IGN;
  }
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

bool IgnoredAtStart(int sig) {
  return sig > 0 && sig < NSIG && g_ignored_at_start[sig];
}

void SetProgramName(const char* name) {
  std::size_t n = std::strlen(name);
  if (n > 8) n = 8;
  std::memset(g_program_name, ' ', 8);
  std::memcpy(g_program_name, name, n);
}

const char* ProgramName() { return g_program_name; }

void AtEnd(EndStage stage, EndStep step) {
  EndStep* slots = g_steps[static_cast<int>(stage)];
  for (int i = 0; i < kStepsPerStage; ++i) {
    if (slots[i] == step) return;
    if (slots[i] == nullptr) {
      slots[i] = step;
      return;
    }
  }
}

void SetEndingSignal(int sig) {
  if (g_ending_signal == 0) g_ending_signal = sig;
}

int EndingSignal() { return g_ending_signal; }

void EndRun(int exit_code) {
  RunStage(EndStage::kRestoreTerminal);
  RunStage(EndStage::kCloseFiles);
  EndAfterSteps(exit_code);
}

void EndRunBySignal(int sig) {
  // The run already ends by this signal: the same one again (a hang-up
  // both fails the read and sends SIGHUP) waits for the steps to end.
  sigset_t just_it;
  sigemptyset(&just_it);
  sigaddset(&just_it, sig);
  sigprocmask(SIG_BLOCK, &just_it, nullptr);
  SetEndingSignal(sig);
  RunStage(EndStage::kRestoreTerminal);
  RunStage(EndStage::kCloseFiles);
  DieBySignal(sig);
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

void DieBySignal(int sig) {
  if (!IgnoredAtStart(sig)) RaiseByDefault(sig);
  _exit(128 + sig);
}

void FatalFileError(FileStatus status, CallSite site) {
  RunStage(EndStage::kRestoreTerminal);  // the report comes after
  const char* line_end = ReportLineEnd();
  char report[160];
  int n = std::snprintf(report, sizeof report,
                        "KFE0002: File status %c%c on C:TUNEZ.DAT%s"
                        "KFE0001: Error detected at offset %04X in segment 01"
                        " of program %s%s",
                        status.c[0], status.c[1], line_end, site.offset,
                        g_program_name, line_end);
  if (n > 0) WriteAll(2, report, static_cast<std::size_t>(n));
  RunStage(EndStage::kCloseFiles);
  std::_Exit(99);
}

}  // namespace catalogue
