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

#include "signal_policy.h"
#include "unique_fd.h"
#include "write_all.h"

namespace catalogue {
namespace {

char g_program_name[9] = "        ";

constexpr int kStages = 2;
EndStepEntry* g_steps[kStages];
volatile std::sig_atomic_t g_ending_signal = 0;
int g_output_error = 0;
char g_failure_detail[301];

// Each step runs once, even when a step ends the run again: it leaves the
// list before it runs.
void RunStage(EndStage stage) {
  EndStepEntry*& first = g_steps[static_cast<int>(stage)];
  while (EndStepEntry* entry = first) {
    first = entry->next;
    entry->listed = false;
    entry->step();
  }
}

// The line end of the failure report, asked once the terminal has its own
// settings back: LF alone where the error output is a terminal that adds
// the CR itself, so each line ends CR LF as it arrives; CR LF anywhere
// else.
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

void StartRun(const Program& program, int argc, char** argv) {
  HandleArguments(argc, argv, program);
  SetProgramName(program.name);
  // A closed standard descriptor would be handed to the next file opened,
  // and the dialogue would then read or write the catalogue itself.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    UniqueFd null(open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY));
    if (null.valid() && null.get() != fd) {
      dup2(null.get(), fd);
    } else {
      null.Release();  // it is that standard descriptor now
    }
  }
  TakeSignalsOver();
}

const char* ProgramName() { return g_program_name; }

const char* FailureDetail() { return g_failure_detail; }

void SetFailureDetail(const char* text) {
  std::size_t n = 0;
  for (; n + 1 < sizeof g_failure_detail && text[n] != '\0'; ++n) {
    char c = text[n];
    g_failure_detail[n] = c == '\r' || c == '\n' ? ' ' : c;
  }
  g_failure_detail[n] = '\0';
}

void SetProgramName(const char* name) {
  std::size_t n = std::strlen(name);
  if (n > 8) n = 8;
  std::memset(g_program_name, ' ', 8);
  std::memcpy(g_program_name, name, n);
}

// Linked in at the end with one store, so a signal that runs the steps
// meanwhile sees the list whole, with or without this entry.
void RegisterEndStep(EndStage stage, EndStepEntry& entry) {
  if (entry.listed) return;
  entry.listed = true;
  entry.next = nullptr;
  EndStepEntry** last = &g_steps[static_cast<int>(stage)];
  while (*last != nullptr) last = &(*last)->next;
  *last = &entry;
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
  if (g_failure_detail[0] != '\0') {
    WriteAll(2, g_failure_detail, std::strlen(g_failure_detail));
    WriteAll(2, line_end, std::strlen(line_end));
  }
  RunStage(EndStage::kCloseFiles);
  std::_Exit(99);
}

}  // namespace catalogue
