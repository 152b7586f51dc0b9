#include "program_runner.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace catalogue_fuzz {
namespace {

std::string g_scratch;

void RemoveScratch() {
  if (g_scratch.empty()) return;
  // The scratch directory holds files and one level of directories.
  DIR* d = opendir(g_scratch.c_str());
  if (d != nullptr) {
    std::vector<std::string> subdirs;
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      std::string path = g_scratch + "/" + name;
      struct stat st;
      if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        subdirs.push_back(path);
      } else {
        unlink(path.c_str());
      }
    }
    closedir(d);
    for (const std::string& sub : subdirs) RemoveDir(sub);
  }
  rmdir(g_scratch.c_str());
}

// The child's environment: ours, with the sanitizers told to abort on
// their first report and to write it to the captured error output.
std::vector<std::string> ChildEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    if (entry.rfind("ASAN_OPTIONS=", 0) == 0 ||
        entry.rfind("UBSAN_OPTIONS=", 0) == 0)
      continue;
    env.push_back(entry);
  }
  env.push_back(
      "ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:symbolize=1:"
      "allocator_may_return_null=0");
  env.push_back(
      "UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1");
  return env;
}

long long NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

// Waits for the child at most `timeout_ms`; false when it is still running.
bool WaitFor(pid_t pid, int timeout_ms, int* status) {
  long fd = syscall(SYS_pidfd_open, pid, 0);
  if (fd >= 0) {
    pollfd p = {static_cast<int>(fd), POLLIN, 0};
    long long deadline = NowMs() + timeout_ms;
    int ready;
    do {
      long long left = deadline - NowMs();
      ready = poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
    } while (ready < 0 && errno == EINTR);
    close(static_cast<int>(fd));
    if (ready == 0) return false;
    while (waitpid(pid, status, 0) < 0 && errno == EINTR) {
    }
    return true;
  }
  // No process descriptors: look every 100 microseconds.
  long long deadline = NowMs() + timeout_ms;
  for (;;) {
    pid_t got = waitpid(pid, status, WNOHANG);
    if (got == pid) return true;
    if (got < 0 && errno != EINTR) return true;
    if (NowMs() > deadline) return false;
    timespec pause = {0, 100000};
    nanosleep(&pause, nullptr);
  }
}

}  // namespace

void SetupFailed(const std::string& what) {
  std::fprintf(stderr, "fuzz set-up failed: %s\n", what.c_str());
  std::exit(2);
}

std::string ProgramDir() {
  const char* dir = std::getenv("CATALOGUE_PROGRAM_DIR");
  if (dir != nullptr && *dir != '\0') return dir;
  return CATALOGUE_PROGRAM_DIR;
}

const std::string& ScratchDir() {
  if (!g_scratch.empty()) return g_scratch;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") +
                        "/catalogue-fuzz.XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr)
    SetupFailed("cannot make a directory like " + pattern);
  g_scratch = buf.data();
  std::atexit(RemoveScratch);
  return g_scratch;
}

std::string ReadFile(const std::string& path) {
  std::string bytes;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) SetupFailed("cannot read " + path);
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) SetupFailed("cannot read " + path);
    if (n == 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  close(fd);
  return bytes;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) SetupFailed("cannot write " + path);
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) SetupFailed("cannot write " + path);
    done += static_cast<std::size_t>(n);
  }
  close(fd);
}

void RemoveDir(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") unlink((dir + "/" + name).c_str());
  }
  closedir(d);
  rmdir(dir.c_str());
}

std::string ListDir(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return "<no directory>";
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : " ") + name;
  return list;
}

ProgramRun RunProgram(const std::string& dir, const char* program,
                      const std::string& input, int timeout_ms) {
  static const std::vector<std::string> env_strings = ChildEnvironment();
  static std::vector<char*> env = [] {
    std::vector<char*> e;
    for (const std::string& s : env_strings) e.push_back(const_cast<char*>(s.c_str()));
    e.push_back(nullptr);
    return e;
  }();
  const std::string& scratch = ScratchDir();
  std::string in = scratch + "/stdin", out = scratch + "/stdout",
              err = scratch + "/stderr";
  WriteFile(in, input);
  std::string path = ProgramDir() + "/" + program;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Its own session, default signal handling, nothing blocked.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK |
                                      POSIX_SPAWN_SETSIGDEF);
  char* argv[] = {const_cast<char*>(program), nullptr};
  pid_t pid;
  int rc = posix_spawn(&pid, path.c_str(), &actions, &attr, argv, env.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) SetupFailed("cannot start " + path + ": " + std::strerror(rc));

  ProgramRun run;
  int status = 0;
  if (!WaitFor(pid, timeout_ms, &status)) {
    run.timed_out = true;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.term_signal = WTERMSIG(status);
  run.out = ReadFile(out);
  run.err = ReadFile(err);
  return run;
}

std::string Describe(const ProgramRun& run) {
  if (run.timed_out) return "did not end in time (killed)";
  if (run.term_signal != 0)
    return "ended by signal " + std::to_string(run.term_signal) + " (" +
           strsignal(run.term_signal) + ")";
  return "exit code " + std::to_string(run.exit_code);
}

}  // namespace catalogue_fuzz
