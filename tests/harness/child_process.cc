/*
 * Starts a program with its standard streams on pipes, files or this process's own, feeds it
 * input, gathers its output and records how it ended. Start prepares what the child needs, then
 * uses posix_spawn or fork and exec. Pump is the step the rest is built on: it writes pending
 * input, waits on the pipes and the process descriptor, reads, and reaps. Send and Wait repeat it
 * until their own conditions hold. A closed descriptor is kept as -1, which ppoll skips.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace harness {
namespace {

// Keeps our descriptors clear of 0-2: a test run without standard input
// would otherwise get a pipe as fd 0, which the child's dup2 would leave
// marked close-on-exec.
int Lift(int fd) {
  // A failed open's -1 passes through unchanged, so callers can test the result after lifting.
  if (fd < 0 || fd > 2) return fd;
  int lifted = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  close(fd);
  return lifted;
}

bool Pipe(int fds[2]) {
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  fds[0] = Lift(fds[0]);
  fds[1] = Lift(fds[1]);
  return fds[0] >= 0 && fds[1] >= 0;
}

void CloseFd(int* fd) {
  if (*fd >= 0) close(*fd);
  *fd = -1;
}

// Our environment with `extra` ("NAME=value") put over it.
std::vector<std::string> Environment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  for (const std::string& entry : extra) {
    // The name keeps its '=', so "TMUX=" does not also remove "TMUX_PANE=...". Each entry needs an
    // '=': without one, npos + 1 is 0 and the empty name matches every variable.
    std::string name = entry.substr(0, entry.find('=') + 1);
    for (auto it = env.begin(); it != env.end();)
      it = it->compare(0, name.size(), name) == 0 ? env.erase(it) : it + 1;
    env.push_back(entry);
  }
  return env;
}

// The pointers lead into the strings themselves, so the vector must stay alive and unchanged until
// the child has started. The null ends the list for execve.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The descriptors the child gets as 0, 1 and 2 (-1: closed for 0, ours
// for 1 and 2), and the ends this process keeps.
struct Streams {
  int child[3] = {-1, -1, -1};
  int in = -1, out = -1, err = -1;
  bool inherit[3] = {false, false, false};

  void CloseChildEnds() {
    for (int& fd : child) CloseFd(&fd);
  }
};

bool OpenOutput(ChildOptions::Output kind, const std::string& file,
                int* child_end, int* our_end, bool* inherit,
                std::string* error) {
  if (kind == ChildOptions::Output::kInherit) {
    *inherit = true;
    return true;
  }
  if (kind == ChildOptions::Output::kFile) {
    *child_end = Lift(open(file.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (*child_end < 0) *error = "cannot make " + file;
    return *child_end >= 0;
  }
  // Every other kind gets a pipe; whether its bytes are kept is settled by keep_out_ and
  // keep_err_.
  int fds[2];
  if (!Pipe(fds)) {
    *error = "pipe failed";
    return false;
  }
  *our_end = fds[0];
  *child_end = fds[1];
  return true;
}

// On failure, descriptors already opened stay in `s` for Start to close.
bool OpenStreams(const ChildOptions& o, Streams* s, std::string* error) {
  if (o.input == ChildOptions::Input::kPipe) {
    int fds[2];
    if (!Pipe(fds)) {
      *error = "pipe failed";
      return false;
    }
    s->child[0] = fds[0];
    s->in = fds[1];
    // With a full pipe, a blocking write could wait for a child that is itself waiting for its
    // output to be read. Only our end is changed; the child's still blocks.
    fcntl(s->in, F_SETFL, O_NONBLOCK);
  } else if (o.input == ChildOptions::Input::kFile) {
    s->child[0] = Lift(open(o.input_file.c_str(), O_RDONLY | O_CLOEXEC));
    if (s->child[0] < 0) {
      *error = "cannot open " + o.input_file;
      return false;
    }
  }
  return OpenOutput(o.out, o.out_file, &s->child[1], &s->out, &s->inherit[1],
                    error) &&
         OpenOutput(o.err, o.err_file, &s->child[2], &s->err, &s->inherit[2],
                    error);
}

// What of this process's signal state an exec would pass on: the signals
// it ignores (every handler is reset anyway) and whether any is blocked.
// Asked before the fork, so that the child makes only the calls it needs:
// each call there can fault pages in, which its peak memory would count.
struct SignalState {
  std::vector<int> ignored;
  bool blocked = false;
};

SignalState SignalsHere() {
  SignalState state;
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction action;
    if (sigaction(sig, nullptr, &action) == 0 && action.sa_handler == SIG_IGN)
      state.ignored.push_back(sig);
  }
  sigset_t mask;
  sigprocmask(SIG_SETMASK, nullptr, &mask);
  for (int sig = 1; sig < NSIG && !state.blocked; ++sig)
    state.blocked = sigismember(&mask, sig) == 1;
  return state;
}

// Between fork and exec: only async-signal-safe calls.
[[noreturn]] void BecomeChild(const ChildOptions& o, const Streams& s,
                              const SignalState& here, const char* file,
                              char* const argv[], char* const envp[]) {
  // A session of its own keeps the child away from our controlling terminal and the signals typed
  // there.
  setsid();
  // Defaults come first, so a signal in both lists ends up ignored; an ignored signal stays so
  // across exec.
  for (int sig : here.ignored) signal(sig, SIG_DFL);
  for (int sig : o.ignored_signals) signal(sig, SIG_IGN);
  if (here.blocked) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
  }
  if (s.child[0] >= 0) {
    // The copy dup2 makes is not close-on-exec, so it survives execve while the original goes.
    // Sources were lifted to 3 or above, so no dup2 here overwrites one still needed.
    dup2(s.child[0], 0);
  } else {
    close(0);
  }
  for (int fd = 1; fd <= 2; ++fd)
    if (!s.inherit[fd]) dup2(s.child[fd], fd);
  if (o.file_size_limit != RLIM_INFINITY) {
    rlimit limit = {o.file_size_limit, o.file_size_limit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
  }
  if (!o.dir.empty() && chdir(o.dir.c_str()) != 0) _exit(126);
  execve(file, argv, envp);
  // Reached only when execve fails. 125, 126 and 127 tell the limit, folder and exec steps apart,
  // and _exit leaves alone the stdio buffers copied from the parent.
  _exit(127);
}

// The same start without a fork, for what posix_spawn can set up.
bool CanSpawn(const ChildOptions& o) {
  // posix_spawn has no attribute for a resource limit or for ignoring a signal, so those need the
  // fork.
  return o.spawn && o.file_size_limit == RLIM_INFINITY &&
         o.ignored_signals.empty();
}

int Spawn(const ChildOptions& o, const Streams& s, const char* file,
          char* const argv[], char* const envp[], pid_t* pid) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (s.child[0] >= 0) {
    posix_spawn_file_actions_adddup2(&actions, s.child[0], 0);
  } else {
    posix_spawn_file_actions_addclose(&actions, 0);
  }
  for (int fd = 1; fd <= 2; ++fd)
    if (!s.inherit[fd]) posix_spawn_file_actions_adddup2(&actions, s.child[fd], fd);
  // Runs before the exec, so a relative program path is looked up from o.dir, as in BecomeChild.
  // Input and output files were opened earlier, from our own folder.
  if (!o.dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, o.dir.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  // The mask and the default set count only when their flags are given.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK |
                                      POSIX_SPAWN_SETSIGDEF);
  // The error comes back as the return value, not in errno.
  int rc = posix_spawn(pid, file, &actions, &attr, argv, envp);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return rc;
}

}  // namespace

// Reaches the signal state BecomeChild sets up, but without asking first what was ignored, at the
// price of a call for nearly every signal.
void ResetSignals(const std::vector<int>& ignored) {
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig == SIGKILL || sig == SIGSTOP) continue;
    signal(sig, SIG_DFL);
  }
  for (int sig : ignored) signal(sig, SIG_IGN);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

ChildProcess::~ChildProcess() {
  // SIGKILL cannot be caught, so the blocking Reap ends and leaves no zombie.
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    Reap(0);
  }
  for (int* fd : {&in_, &out_fd_, &err_fd_, &pidfd_}) CloseFd(fd);
}

bool ChildProcess::Start(const ChildOptions& options) {
  // A program that stops reading its input must not end this process.
  if (options.input == ChildOptions::Input::kPipe) signal(SIGPIPE, SIG_IGN);
  if (options.argv.empty()) {
    error_ = "nothing to run";
    return false;
  }
  // Everything the child needs is made before the fork.
  std::vector<std::string> env = Environment(options.env);
  std::vector<std::string> args = options.argv;
  std::vector<char*> envp = Pointers(env), argv = Pointers(args);
  const std::string& file = options.file.empty() ? options.argv[0] : options.file;
  SignalState here = SignalsHere();
  // Output files are made anew: cutting a file that still has pages to
  // write back would cost the run that cuts it.
  if (options.out == ChildOptions::Output::kFile) unlink(options.out_file.c_str());
  if (options.err == ChildOptions::Output::kFile) unlink(options.err_file.c_str());

  // The run is timed from here: opening its input and making its output
  // are part of starting a program.
  start_us_ = NowUs();
  Streams streams;
  if (!OpenStreams(options, &streams, &error_)) {
    streams.CloseChildEnds();
    for (int* fd : {&streams.in, &streams.out, &streams.err}) CloseFd(fd);
    return false;
  }
  int spawn_error = 0;
  if (CanSpawn(options)) {
    spawn_error =
        Spawn(options, streams, file.c_str(), argv.data(), envp.data(), &pid_);
    // After a failure the pid is unspecified; -1 lets both ways of starting share the check below.
    if (spawn_error != 0) pid_ = -1;
  } else {
    pid_ = fork();
    if (pid_ == 0)
      BecomeChild(options, streams, here, file.c_str(), argv.data(),
                  envp.data());
    // Saved at once, since the closes below may change errno.
    if (pid_ < 0) spawn_error = errno;
  }
  // A pipe reports its end only when no writer is left, so our copies of the child's ends must go.
  streams.CloseChildEnds();
  in_ = streams.in;
  out_fd_ = streams.out;
  err_fd_ = streams.err;
  keep_out_ = options.out == ChildOptions::Output::kCapture;
  keep_err_ = options.err == ChildOptions::Output::kCapture;
  if (pid_ < 0) {
    error_ = "cannot start " + file + ": " +
             std::strerror(spawn_error);
    for (int* fd : {&in_, &out_fd_, &err_fd_}) CloseFd(fd);
    return false;
  }
  // The child is not reaped yet, so its pid cannot have been reused. If this fails, Pump polls
  // instead.
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  return true;
}

bool ChildProcess::Reap(int flags) {
  int status = 0;
  rusage usage{};
  pid_t got;
  while ((got = wait4(pid_, &status, flags, &usage)) < 0 && errno == EINTR) {
  }
  // With WNOHANG, wait4 gives 0 while the child still runs; nothing is recorded then.
  if (got != pid_) return false;
  reaped_ = true;
  result_.seconds = static_cast<double>(NowUs() - start_us_) / 1e6;
  result_.max_rss_kib = static_cast<double>(usage.ru_maxrss);
  SetEnd(&result_, status);
  CloseFd(&pidfd_);
  return true;
}

// Makes one read, after ppoll reported the descriptor. Output not kept is still read, or the child
// would block on a full pipe.
void ChildProcess::ReadFrom(int* fd, std::string* into, bool keep) {
  char buf[65536];
  ssize_t n = read(*fd, buf, sizeof buf);
  if (n > 0) {
    if (fd == &out_fd_ && result_.first_out_seconds < 0)
      result_.first_out_seconds =
          static_cast<double>(NowUs() - start_us_) / 1e6;
    if (keep) into->append(buf, static_cast<std::size_t>(n));
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    CloseFd(fd);
  }
}

void ChildProcess::WriteInput() {
  if (in_ < 0) return;
  if (!pending_.empty()) {
    ssize_t n = write(in_, pending_.data(), pending_.size());
    if (n > 0) {
      // A pipe may take only part: of 100000 bytes with 65536 taken, 34464 stay queued.
      pending_.erase(0, static_cast<std::size_t>(n));
    } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
      CloseInput();  // the program no longer reads it
      return;
    }
  }
  // Closing gives the program its end of input, so it waits until the queue is empty.
  if (pending_.empty() && close_when_written_) CloseInput();
}

// Returns false once nothing is left to wait for.
bool ChildProcess::Pump(long long timeout_us) {
  if (pid_ <= 0) return false;
  WriteInput();
  if (ended() && reaped_) return false;
  // Input is watched only while bytes are pending; an idle pipe is writable nearly all the time
  // and would make ppoll return at once.
  pollfd fds[4] = {{out_fd_, POLLIN, 0},
                   {err_fd_, POLLIN, 0},
                   {pending_.empty() ? -1 : in_, POLLOUT, 0},
                   {reaped_ ? -1 : pidfd_, POLLIN, 0}};
  // Without a process descriptor the end is looked for every 10 ms.
  if (!reaped_ && pidfd_ < 0 && timeout_us > 10000) timeout_us = 10000;
  if (timeout_us < 0) timeout_us = 0;
  // 1500000 us becomes 1 s and 500000000 ns.
  timespec wait = {static_cast<time_t>(timeout_us / 1000000),
                   static_cast<long>(timeout_us % 1000000) * 1000};
  int ready = ppoll(fds, 4, &wait, nullptr);
  if (ready > 0) {
    // Any event counts, not just POLLIN: a hang-up has to be read to see the end and close the
    // descriptor.
    if (fds[0].revents != 0) ReadFrom(&out_fd_, &result_.out, keep_out_);
    if (fds[1].revents != 0) ReadFrom(&err_fd_, &result_.err, keep_err_);
    if (fds[2].revents != 0) WriteInput();
  }
  if (!reaped_ && (pidfd_ < 0 || (ready > 0 && fds[3].revents != 0)))
    Reap(WNOHANG);
  return !(ended() && reaped_);
}

bool ChildProcess::Send(const std::string& bytes) {
  if (in_ < 0) return false;
  pending_ += bytes;
  while (in_ >= 0 && !pending_.empty()) {
    if (!Pump(1000000) && pending_.empty()) break;
    if (reaped_ && ended()) break;
  }
  // CloseInput also empties pending_, so only in_ tells bytes written from bytes dropped.
  return in_ >= 0 && pending_.empty();
}

void ChildProcess::CloseInput() {
  CloseFd(&in_);
  pending_.clear();
}

void ChildProcess::Kill(int sig) {
  // Once reaped, the pid may belong to another process.
  if (pid_ > 0 && !reaped_) kill(pid_, sig);
}

const ProcessResult& ChildProcess::Wait(int timeout_ms) {
  if (pid_ <= 0) return result_;
  close_when_written_ = true;
  WriteInput();
  long long deadline = NowMs() + timeout_ms;
  // Both conditions are needed: a grandchild can hold the pipes open after the child is reaped.
  // With a timeout of 10000, SIGKILL comes at 10 s and the loop gives up at about 15 s.
  while (!ended() || !reaped_) {
    long long left = deadline - NowMs();
    if (left <= 0) {
      if (result_.timed_out) break;  // killed, and still the pipes stay open
      result_.timed_out = true;
      Kill(SIGKILL);
      deadline = NowMs() + 5000;  // for what is left in the pipes
      left = 5000;
    }
    Pump(left * 1000);
  }
  CloseInput();
  if (!reaped_) {
    Kill(SIGKILL);
    Reap(0);
  }
  return result_;
}

ProcessResult RunChild(const ChildOptions& options, const std::string& input,
                       int timeout_ms) {
  ChildProcess child;
  if (!child.Start(options)) {
    // A failed start is told only through err; the other fields keep their defaults.
    ProcessResult failed;
    failed.err = child.error();
    return failed;
  }
  child.QueueInput(input);
  return child.Wait(timeout_ms);
}

}  // namespace harness
