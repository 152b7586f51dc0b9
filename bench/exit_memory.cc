/*
 * Runs a program under ptrace and reads its memory figures from /proc just before it goes. The
 * parent builds the argument and environment arrays, then forks; the child redirects itself, asks
 * to be traced and execs. The parent then loops on waitpid: the exec stop arms the exit event, the
 * exit event is when the figures are read, and other stops pass their signal on.
 */
#include "exit_memory.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "fail.h"

extern char** environ;

namespace bench {
namespace {

// Memory freed stays with the process: no trim of the heap's top, and no
// block large enough to be mapped on its own (and unmapped when freed).
constexpr const char* kKeepEverything =
    "GLIBC_TUNABLES=glibc.malloc.trim_threshold=4294967295:"
    "glibc.malloc.mmap_threshold=33554432";

// Gives 0 when the field is absent. strtod skips the blanks after the colon and stops at the unit,
// so "VmHWM:   5120 kB" gives 5120.
double StatusKib(const std::string& status, const char* field) {
  std::size_t at = status.find(field);
  if (at == std::string::npos) return 0;
  return std::strtod(status.c_str() + at + std::strlen(field), nullptr);
}

[[noreturn]] void ExecTraced(const Launch& launch,
                             const std::vector<char*>& argv,
                             const std::vector<char*>& envp) {
  setsid();
  // Both files are opened before the chdir, so relative names resolve against the bench's own
  // folder.
  int in = open(launch.input.c_str(), O_RDONLY);
  int out = open(launch.output.empty() ? "/dev/null" : launch.output.c_str(),
                 O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0 || chdir(launch.dir.c_str()) != 0) _exit(126);
  dup2(in, 0);
  dup2(out, 1);
  if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(126);
  execve(argv[0], argv.data(), envp.data());
  _exit(127);
}

}  // namespace

ExitMemory RunForMemory(const Launch& launch) {
  std::vector<std::string> args = {launch.path};
  args.insert(args.end(), launch.args.begin(), launch.args.end());
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "GLIBC_TUNABLES=", 15) != 0) env.push_back(*e);
  env.insert(env.end(), launch.env.begin(), launch.env.end());
  env.push_back(kKeepEverything);
  std::vector<char*> argv, envp;
  // These pointers reach into args and env, which must not change from here until the exec.
  for (std::string& a : args) argv.push_back(a.data());
  for (std::string& e : env) envp.push_back(e.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);

  pid_t pid = fork();
  if (pid < 0) Fail("cannot fork");
  if (pid == 0) ExecTraced(launch, argv, envp);
  ExitMemory memory;
  bool options_set = false;
  int status = 0;
  while (waitpid(pid, &status, 0) == pid) {
    if (WIFEXITED(status) || WIFSIGNALED(status)) break;
    int signal = 0;
    if (!options_set) {  // stopped at its exec
      // The exit event can only be requested once the child is stopped; EXITKILL ends the child if
      // the bench dies first.
      ptrace(PTRACE_SETOPTIONS, pid, nullptr,
             PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
      options_set = true;
    } else if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      // The address space still exists at this stop; after the real exit these fields would be
      // gone.
      std::ifstream in("/proc/" + std::to_string(pid) + "/status");
      std::string text((std::istreambuf_iterator<char>(in)),
                       std::istreambuf_iterator<char>());
      memory.rss_anon_kib = StatusKib(text, "RssAnon:");
      memory.hwm_kib = StatusKib(text, "VmHWM:");
    } else {
      signal = WSTOPSIG(status);  // delivered as it would be untraced
    }
    ptrace(PTRACE_CONT, pid, nullptr, signal);
  }
  // A zero peak means the exit stop was never read.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || memory.hwm_kib == 0)
    Fail(launch.path + " in " + launch.dir + " did not end well under the "
         "memory probe");
  return memory;
}

}  // namespace bench
