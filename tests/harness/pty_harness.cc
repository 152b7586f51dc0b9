#include "pty_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "child_process.h"
#include "escaped.h"
#include "monotonic_clock.h"

namespace {

using harness::NowMs;

// Keeps the harness's descriptors clear of 0-2 (a test run without
// standard input would otherwise get the master as fd 0) and out of the
// program.
int Lift(int fd) {
  if (fd < 0) return fd;
  int lifted = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  close(fd);
  return lifted;
}

bool Pipe(int fds[2]) {
  if (pipe(fds) != 0) return false;
  fds[0] = Lift(fds[0]);
  fds[1] = Lift(fds[1]);
  return fds[0] >= 0 && fds[1] >= 0;
}

void WriteAll(int fd, const void* data, std::size_t len) {
  const char* p = static_cast<const char*>(data);
  while (len > 0) {
    ssize_t n = write(fd, p, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    len -= static_cast<std::size_t>(n);
  }
}

// What the forked child needs, prepared before fork().
struct Launch {
  const char* path;
  std::vector<char*> argv;
  const PtyOptions* options;
  int slave, input, output;
};

// In the child: default signal actions and mask, the descriptors, exec.
[[noreturn]] void Exec(const Launch& launch) {
  harness::ResetSignals(launch.options->ignored);
  // A run ended by SIGQUIT, SIGSYS and the like dumps no core in the test's
  // directory.
  rlimit no_core = {0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  sigset_t mask;
  sigemptyset(&mask);
  for (int sig : launch.options->blocked) sigaddset(&mask, sig);
  sigprocmask(SIG_SETMASK, &mask, nullptr);
  if (launch.input >= 0) {
    dup2(launch.input, 0);
  } else {
    close(0);
  }
  dup2(launch.output, 1);
  dup2(launch.slave, 2);
  if (!launch.options->cwd.empty() && chdir(launch.options->cwd.c_str()) != 0)
    _exit(126);
  execv(launch.path, launch.argv.data());
  _exit(127);
}

int g_child_wake = -1;
void OnChild(int) {
  char byte = 0;
  ssize_t ignored = write(g_child_wake, &byte, 1);
  (void)ignored;
}

void Report(int fd, char kind, int value) {
  char message[8] = {kind};
  std::memcpy(message + 4, &value, sizeof value);
  WriteAll(fd, message, sizeof message);
}

// In the child, for job control: a session leader that acts as an
// interactive shell does. The program gets a process group of its own and
// the terminal; on a stop the leader takes the terminal back (but leaves
// its settings alone, so the test sees what the program left). Events go
// out on `events`, commands ('f', 'b') come in on `commands`.
[[noreturn]] void Lead(const Launch& launch, int events, int commands) {
  signal(SIGTTOU, SIG_IGN);
  signal(SIGTTIN, SIG_IGN);
  signal(SIGTSTP, SIG_IGN);
  signal(SIGINT, SIG_IGN);
  signal(SIGQUIT, SIG_IGN);
  int wake[2];
  if (!Pipe(wake)) _exit(125);
  fcntl(wake[0], F_SETFL, O_NONBLOCK);
  fcntl(wake[1], F_SETFL, O_NONBLOCK);
  g_child_wake = wake[1];
  struct sigaction on_child = {};
  on_child.sa_handler = OnChild;
  sigaction(SIGCHLD, &on_child, nullptr);

  pid_t program = fork();
  if (program == 0) {
    setpgid(0, 0);
    tcsetpgrp(launch.slave, getpid());  // SIGTTOU is still ignored here
    Exec(launch);
  }
  setpgid(program, program);
  tcsetpgrp(launch.slave, program);
  Report(events, 'P', program);
  for (;;) {
    pollfd fds[2] = {{wake[0], POLLIN, 0}, {commands, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[0].revents != 0) {
      char drain[64];
      while (read(wake[0], drain, sizeof drain) > 0) {
      }
      int status;
      pid_t got;
      while ((got = waitpid(program, &status, WNOHANG | WUNTRACED | WCONTINUED)) >
             0) {
        if (WIFSTOPPED(status)) {
          tcsetpgrp(launch.slave, getpgrp());
          Report(events, 'S', WSTOPSIG(status));
        } else if (WIFCONTINUED(status)) {
          Report(events, 'C', 0);
        } else if (WIFEXITED(status)) {
          Report(events, 'X', WEXITSTATUS(status));
          _exit(0);
        } else if (WIFSIGNALED(status)) {
          Report(events, 'K', WTERMSIG(status));
          _exit(0);
        }
      }
    }
    if (fds[1].revents != 0) {
      char command;
      ssize_t n = read(commands, &command, 1);
      if (n <= 0) {
        kill(-program, SIGKILL);
        kill(-program, SIGCONT);
        fds[1].fd = -1;
        commands = -1;
        continue;
      }
      if (command == 'f') tcsetpgrp(launch.slave, program);
      kill(-program, SIGCONT);
    }
  }
}

// Fields of /proc/<pid>/<name> after the command name, which may hold spaces.
std::string ProcFile(pid_t pid, const char* name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
  std::string text;
  std::getline(in, text);
  return text;
}

// The signals pending for the process, from a "SigPnd:" or "ShdPnd:" line.
unsigned long long PendingSignals(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  unsigned long long pending = 0;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0)
      pending |= std::stoull(line.substr(7), nullptr, 16);
  }
  return pending;
}

char ProcessState(pid_t pid) {
  std::string stat = ProcFile(pid, "stat");
  std::size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return '?';
  return stat[close + 2];
}

// /proc/<pid>/syscall: the number of the call it is blocked in and its
// arguments; a poll with a time limit has a timeout >= 0 (poll) or a
// timeout pointer (ppoll).
bool InTimedPoll(pid_t pid) {
  std::istringstream in(ProcFile(pid, "syscall"));
  long number;
  unsigned long long args[3];
  if (!(in >> number >> std::hex >> args[0] >> args[1] >> args[2])) return false;
#ifdef SYS_poll
  if (number == SYS_poll) return static_cast<int>(args[2]) >= 0;
#endif
  return number == SYS_ppoll && args[2] != 0;
}

}  // namespace

bool PseudoTerminalsAvailable() {
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return false;
  close(master);
  close(slave);
  return true;
}

PtyProcess::~PtyProcess() {
  KillAll();
  for (int fd : {master_, pipe_, status_, command_})
    if (fd >= 0) close(fd);
}

bool PtyProcess::Start(const std::string& path, const PtyOptions& options) {
  signal(SIGPIPE, SIG_IGN);  // a test writing to a closed pty or pipe
  int slave = -1;
  winsize size = {};
  size.ws_row = 24;
  size.ws_col = 80;
  if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) {
    error_ = std::string("openpty: ") + std::strerror(errno);
    return false;
  }
  master_ = Lift(master_);
  slave = Lift(slave);
  tcgetattr(master_, &initial_);
  if (!TypeAhead(options.typed_ahead)) {
    close(slave);
    return false;
  }
  int input = -1, pipe_write = -1, events_write = -1, commands_read = -1;
  if (options.input == PtyOptions::Input::kPty) input = slave;
  if (options.input == PtyOptions::Input::kFile) {
    input = Lift(open(options.input_file.c_str(), O_RDONLY));
    if (input < 0) {
      error_ = "cannot open " + options.input_file;
      close(slave);
      return false;
    }
  }
  int fds[2];
  if (options.output_pipe) {
    if (!Pipe(fds)) {
      error_ = "pipe failed";
      return false;
    }
    pipe_ = fds[0];
    pipe_write = fds[1];
  }
  int output_file = -1;
  if (!options.output_pipe && !options.output_file.empty()) {
    output_file = Lift(open(options.output_file.c_str(),
                            O_WRONLY | O_CREAT | O_TRUNC, 0644));
    if (output_file < 0) {
      error_ = "cannot create " + options.output_file;
      close(slave);
      return false;
    }
  }
  job_control_ = options.job_control;
  if (job_control_) {
    if (!Pipe(fds)) {
      error_ = "pipe failed";
      return false;
    }
    status_ = fds[0];
    events_write = fds[1];
    if (!Pipe(fds)) {
      error_ = "pipe failed";
      return false;
    }
    commands_read = fds[0];
    command_ = fds[1];
  }
  Launch launch{path.c_str(), {}, &options, slave, input,
                options.output_pipe ? pipe_write
                                    : (output_file >= 0 ? output_file : slave)};
  launch.argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& arg : options.args)
    launch.argv.push_back(const_cast<char*>(arg.c_str()));
  launch.argv.push_back(nullptr);

  child_ = fork();
  if (child_ == 0) {
    setsid();
    if (options.controlling || options.job_control) ioctl(slave, TIOCSCTTY, 0);
    if (options.job_control) Lead(launch, events_write, commands_read);
    Exec(launch);
  }
  for (int fd : {slave, options.input == PtyOptions::Input::kFile ? input : -1,
                 pipe_write, output_file, events_write, commands_read})
    if (fd >= 0) close(fd);
  if (child_ < 0) {
    error_ = "fork failed";
    return false;
  }
  pid_ = child_;
  if (job_control_) {
    Event event;
    if (!NextEvent(&event, kDeadlineMs) || event.kind != 'P') {
      error_ = "job-control leader did not start the program";
      return false;
    }
    pid_ = event.value;
  }
  return true;
}

// The terminal driver takes typed bytes in a moment of its own, and echoes
// each as it takes it: once the whole echo is back, every byte is in the
// terminal's input queue, and the program cannot take the terminal first.
// The terminal is in its own mode: a line end echoes as CR LF.
bool PtyProcess::TypeAhead(const std::string& keys) {
  std::string echo;
  for (char c : keys) {
    if (c == '\r' || c == '\n') {
      echo += "\r\n";
    } else if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) {
      echo += c;
    } else {
      error_ = "typed ahead: only printable bytes and line ends";
      return false;
    }
  }
  WriteAll(master_, keys.data(), keys.size());
  long long deadline = NowMs() + kDeadlineMs;
  while (output_ != echo) {
    if (output_.size() >= echo.size() || master_ended_ || NowMs() >= deadline) {
      error_ = "typed ahead: the terminal echoed " + Visible(output_) +
               ", not " + Visible(echo);
      return false;
    }
    Pump(10);
  }
  return true;
}

bool PtyProcess::Send(const std::string& bytes) {
  if (master_ < 0) return false;
  WriteAll(master_, bytes.data(), bytes.size());
  return true;
}

void PtyProcess::Pump(int timeout_ms) {
  pollfd fds[3] = {{master_ended_ ? -1 : master_, POLLIN, 0},
                   {pipe_, POLLIN, 0},
                   {status_, POLLIN, 0}};
  if (poll(fds, 3, timeout_ms) <= 0) return;
  char buffer[4096];
  if (fds[0].revents != 0) {
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) output_.append(buffer, static_cast<std::size_t>(n));
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
      master_ended_ = true;  // EIO: no one has the terminal open any more
  }
  if (fds[1].revents != 0) {
    ssize_t n = read(pipe_, buffer, sizeof buffer);
    if (n > 0) pipe_output_.append(buffer, static_cast<std::size_t>(n));
    if (n == 0) ClosePipe();
  }
  if (fds[2].revents != 0) {
    ssize_t n = read(status_, buffer, sizeof buffer);
    if (n > 0) event_bytes_.append(buffer, static_cast<std::size_t>(n));
    if (n == 0) {
      close(status_);
      status_ = -1;
    }
    while (event_bytes_.size() >= 8) {
      Event event{event_bytes_[0], 0};
      std::memcpy(&event.value, event_bytes_.data() + 4, sizeof event.value);
      event_bytes_.erase(0, 8);
      events_.push_back(event);
    }
  }
}

bool PtyProcess::NextEvent(Event* event, int timeout_ms) {
  long long deadline = NowMs() + timeout_ms;
  while (events_.empty()) {
    if (status_ < 0 || NowMs() >= deadline) return false;
    Pump(10);
  }
  *event = events_.front();
  events_.pop_front();
  if (event->kind == 'X' || event->kind == 'K') {
    exit_.exited = event->kind == 'X';
    exit_.code = event->kind == 'X' ? event->value : -1;
    exit_.signal = event->kind == 'K' ? event->value : 0;
  }
  return true;
}

bool PtyProcess::WaitFor(const std::string& needle, int timeout_ms) {
  long long deadline = NowMs() + timeout_ms;
  for (;;) {
    std::size_t found = output_.find(needle, read_position_);
    if (found != std::string::npos) {
      read_position_ = found + needle.size();
      return true;
    }
    if (master_ended_ || master_ < 0 || NowMs() >= deadline) return false;
    Pump(10);
  }
}

bool PtyProcess::Settings(termios* now) const {
  return master_ >= 0 && tcgetattr(master_, now) == 0;
}

bool PtyProcess::WaitSettings(bool (*done)(const termios&), int timeout_ms) {
  long long deadline = NowMs() + timeout_ms;
  for (;;) {
    termios now;
    if (!Settings(&now)) return false;
    if (done(now)) return true;
    if (NowMs() >= deadline) return false;
    Pump(5);
  }
}

bool PtyProcess::Signal(int sig) { return pid_ > 0 && kill(pid_, sig) == 0; }

void PtyProcess::CloseMaster() {
  if (master_ >= 0) close(master_);
  master_ = -1;
  master_ended_ = true;
}

void PtyProcess::Reap(int status) {
  reaped_ = true;
  if (job_control_) return;  // the leader's events tell about the program
  exit_.exited = WIFEXITED(status);
  exit_.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  exit_.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

PtyExit PtyProcess::Wait(int timeout_ms) {
  long long deadline = NowMs() + timeout_ms;
  while (!reaped_) {
    if (NowMs() >= deadline) {
      exit_.timed_out = true;
      KillAll();
      return exit_;
    }
    if (job_control_) {
      Event event;
      while (NextEvent(&event, 0)) {
      }
    }
    int status;
    if (waitpid(child_, &status, WNOHANG) == child_) {
      Reap(status);
      break;
    }
    Pump(10);
  }
  if (job_control_) {
    Event event;
    while (NextEvent(&event, static_cast<int>(deadline - NowMs()))) {
    }
  }
  // The rest of what the program wrote, up to the terminal's hang-up.
  while (!master_ended_ && master_ >= 0 && NowMs() < deadline) Pump(50);
  while (pipe_ >= 0 && NowMs() < deadline) Pump(50);
  return exit_;
}

bool PtyProcess::WaitSleeping(int timeout_ms) {
  long long deadline = NowMs() + timeout_ms;
  while (NowMs() < deadline) {
    if (ProcessState(pid_) == 'S') return true;
    Pump(1);
  }
  return false;
}

bool PtyProcess::Running() const {
  char state = ProcessState(pid_);
  return state != '?' && state != 'Z' && state != 'X';
}

bool PtyProcess::WaitBlockedWriting(int fd, int timeout_ms) {
  long long deadline = NowMs() + timeout_ms;
  while (NowMs() < deadline) {
    std::istringstream call(ProcFile(pid_, "syscall"));
    long number = -1;
    unsigned long long first = 0;
    if (call >> number >> std::hex >> first && number == SYS_write &&
        first == static_cast<unsigned long long>(fd))
      return true;
    if (!Running()) return false;
    struct timespec pause = {0, 200000};
    nanosleep(&pause, nullptr);
  }
  return false;
}

bool PtyProcess::WaitTimedPoll(int timeout_ms) {
  long long deadline = NowMs() + timeout_ms;
  while (NowMs() < deadline) {
    char state = ProcessState(pid_);
    if (state == '?' || state == 'Z') return false;
    if (state == 'S' && InTimedPoll(pid_)) return true;
    // No Pump() here: the window is short, and a poll of our own would
    // only make it shorter.
    struct timespec pause = {0, 200000};
    nanosleep(&pause, nullptr);
  }
  return false;
}

bool PtyProcess::WaitSignalTaken(int sig, int timeout_ms) {
  long long deadline = NowMs() + timeout_ms;
  while (NowMs() < deadline) {
    if (ProcessState(pid_) == '?') return false;
    if ((PendingSignals(pid_) & (1ULL << (sig - 1))) == 0) return true;
    struct timespec pause = {0, 200000};
    nanosleep(&pause, nullptr);
  }
  return false;
}

int PtyProcess::WaitStopped(int timeout_ms) {
  long long deadline = NowMs() + timeout_ms;
  Event event;
  while (NextEvent(&event, static_cast<int>(deadline - NowMs()))) {
    if (event.kind == 'S') return event.value;
    if (event.kind == 'X' || event.kind == 'K') return 0;
    if (NowMs() >= deadline) break;
  }
  return 0;
}

bool PtyProcess::Resume(bool foreground, int timeout_ms) {
  if (command_ < 0) return false;
  char command = foreground ? 'f' : 'b';
  WriteAll(command_, &command, 1);
  long long deadline = NowMs() + timeout_ms;
  Event event;
  while (NextEvent(&event, static_cast<int>(deadline - NowMs()))) {
    if (event.kind == 'C') return true;
    if (event.kind == 'X' || event.kind == 'K') return false;
    // Stopped again so soon that its continue was never reported (as by a
    // read in the background): it did continue, and the stop is kept for
    // WaitStopped().
    if (event.kind == 'S') {
      events_.push_front(event);
      return true;
    }
  }
  return false;
}

std::string PtyProcess::ReadPipe(std::size_t count, int timeout_ms) {
  long long deadline = NowMs() + timeout_ms;
  while (pipe_output_.size() < count && pipe_ >= 0 && NowMs() < deadline)
    Pump(10);
  return pipe_output_;
}

void PtyProcess::ClosePipe() {
  if (pipe_ >= 0) close(pipe_);
  pipe_ = -1;
}

void PtyProcess::KillAll() {
  if (child_ <= 0 || reaped_) return;
  if (pid_ > 0) kill(pid_, SIGKILL);
  kill(child_, SIGKILL);
  if (command_ >= 0) {
    close(command_);
    command_ = -1;
  }
  int status;
  if (waitpid(child_, &status, 0) == child_) Reap(status);
  reaped_ = true;
}

std::string Visible(const std::string& bytes) { return harness::Escaped(bytes); }

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
         a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}
