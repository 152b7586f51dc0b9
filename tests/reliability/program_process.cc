#include "program_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "run_program.h"

extern char** environ;

long long ProgramProcess::NowUs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000000LL + ts.tv_nsec / 1000;
}

long long ProgramProcess::NowMs() { return NowUs() / 1000; }

std::string BuiltProgram(const char* name) { return ProgramPath(name); }

int CountOf(const std::string& text, const std::string& needle) {
  int count = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos;
       at = text.find(needle, at + needle.size()))
    ++count;
  return count;
}

ProgramProcess::~ProgramProcess() {
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (int fd : {in_, out_fd_, err_fd_})
    if (fd >= 0) close(fd);
}

bool ProgramProcess::Start(const ProcessOptions& options) {
  signal(SIGPIPE, SIG_IGN);
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) != 0) return false;
  if (pipe2(out, O_CLOEXEC) != 0) return false;
  if (pipe2(err, O_CLOEXEC) != 0) return false;

  // Everything the child needs is made before the fork: it only calls
  // async-signal-safe functions.
  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) env_strings.emplace_back(*e);
  for (const std::string& extra : options.env) {
    std::string name = extra.substr(0, extra.find('=') + 1);
    for (auto it = env_strings.begin(); it != env_strings.end();)
      it = it->compare(0, name.size(), name) == 0 ? env_strings.erase(it)
                                                   : it + 1;
    env_strings.push_back(extra);
  }
  std::vector<char*> envp, argv;
  for (std::string& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = options.argv;
  for (std::string& s : args) argv.push_back(s.data());
  argv.push_back(nullptr);

  pid_ = fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    setsid();
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    if (options.file_size_limit != RLIM_INFINITY) {
      rlimit limit = {options.file_size_limit, options.file_size_limit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
    }
    if (chdir(options.dir.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  in_ = in[1];
  out_fd_ = out[0];
  err_fd_ = err[0];
  return true;
}

bool ProgramProcess::Send(const std::string& bytes) {
  std::size_t sent = 0;
  while (in_ >= 0 && sent < bytes.size()) {
    ssize_t n = write(in_, bytes.data() + sent, bytes.size() - sent);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return in_ >= 0;
}

void ProgramProcess::CloseInput() {
  if (in_ >= 0) close(in_);
  in_ = -1;
}

bool ProgramProcess::Pump(long long timeout_us) {
  if (out_fd_ < 0 && err_fd_ < 0) return false;
  pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
  if (timeout_us < 0) timeout_us = 0;
  timespec wait = {static_cast<time_t>(timeout_us / 1000000),
                   static_cast<long>(timeout_us % 1000000) * 1000};
  int ready = ppoll(fds, 2, &wait, nullptr);
  if (ready <= 0) return true;
  char buf[65536];
  for (int i = 0; i < 2; ++i) {
    if (fds[i].revents == 0) continue;
    int& fd = i == 0 ? out_fd_ : err_fd_;
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      (i == 0 ? out_ : err_).append(buf, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      close(fd);
      fd = -1;
    }
  }
  return out_fd_ >= 0 || err_fd_ >= 0;
}

void ProgramProcess::Kill(int sig) {
  if (pid_ > 0 && !reaped_) kill(pid_, sig);
}

ProcessEnd ProgramProcess::Wait(int timeout_ms) {
  if (pid_ <= 0) return end_;
  if (reaped_) return end_;
  CloseInput();
  long long deadline = NowMs() + timeout_ms;
  while (out_fd_ >= 0 || err_fd_ >= 0) {
    long long left = deadline - NowMs();
    if (left <= 0) {
      if (end_.timed_out) break;  // killed, and still the pipes stay open
      end_.timed_out = true;
      kill(pid_, SIGKILL);
      deadline = NowMs() + 5000;  // for what is left in the pipes
      left = 5000;
    }
    Pump(left * 1000);
  }
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  reaped_ = true;
  if (WIFEXITED(status)) end_.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end_.term_signal = WTERMSIG(status);
  return end_;
}
