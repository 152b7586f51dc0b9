#include "timed_process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "fail.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Between fork and exec: only calls that are safe in a forked child.
[[noreturn]] void BecomeChild(const Launch& launch, char* const argv[],
                              int pipe_out) {
  setsid();
  int in = open(launch.input.c_str(), O_RDONLY);
  int out = pipe_out >= 0 ? pipe_out
                          : open(launch.output.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
      chdir(launch.dir.c_str()) != 0)
    _exit(126);
  execv(launch.path.c_str(), argv);
  _exit(127);
}

}  // namespace

Outcome RunTimed(const Launch& launch) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(launch.path.c_str()));
  for (const std::string& arg : launch.args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  // A file output is made new for every run: cutting a file that still
  // has pages to write back would cost the run that cuts it.
  if (!launch.output.empty()) unlink(launch.output.c_str());
  int pipe_fds[2] = {-1, -1};
  if (launch.output.empty() && pipe2(pipe_fds, O_CLOEXEC) != 0)
    Fail("pipe failed");

  Outcome outcome;
  Clock::time_point start = Clock::now();
  pid_t pid = fork();
  if (pid < 0) Fail("fork failed");
  if (pid == 0) BecomeChild(launch, argv.data(), pipe_fds[1]);
  if (pipe_fds[0] >= 0) {
    close(pipe_fds[1]);
    char bytes[65536];
    for (;;) {
      ssize_t n = read(pipe_fds[0], bytes, sizeof bytes);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      if (outcome.first_byte_s < 0) outcome.first_byte_s = Since(start);
    }
    close(pipe_fds[0]);
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0)
    if (errno != EINTR) Fail("wait4 failed");
  outcome.exit_s = Since(start);
  outcome.max_rss_kib = static_cast<double>(usage.ru_maxrss);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    Fail(launch.path + " in " + launch.dir + " ended with wait status " +
         std::to_string(status));
  return outcome;
}

std::string ProgramPath(const char* name) {
  return std::string(PROGRAM_DIR) + "/" + name;
}

}  // namespace bench
