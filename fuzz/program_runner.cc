/*
 * Runs a program as a child with given input bytes and hands back how it ended. RunProgram stores
 * the input in a file under the scratch directory, has harness::RunChild start the program on it,
 * and returns the result. ScratchDir makes that directory on first use and registers RemoveScratch
 * to clear it at exit. Failures to create, read, write or start something go to SetupFailed, which
 * ends the process, so callers get no error value from them.
 */
#include "program_runner.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "child_process.h"
#include "run_program.h"

namespace catalogue_fuzz {
namespace {

// Empty means not made yet; ScratchDir sets it once mkdtemp has succeeded.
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
      // lstat does not follow links, so a link to a directory is unlinked itself and its target is
      // left alone.
      if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        subdirs.push_back(path);
      } else {
        unlink(path.c_str());
      }
    }
    closedir(d);
    // Run after closedir, so one directory stream is open at a time.
    for (const std::string& sub : subdirs) RemoveDir(sub);
  }
  rmdir(g_scratch.c_str());
}

// Over our environment: the sanitizers of the child told to abort on
// their first report and to write it to the captured error output.
std::vector<std::string> ChildEnvironment() {
  std::vector<std::string> env;
  env.push_back(
      "ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:symbolize=1:"
      "allocator_may_return_null=0");
  // UBSan by default prints a report and carries on; halt_on_error makes the first one end the
  // child.
  env.push_back(
      "UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1");
  return env;
}

}  // namespace

void SetupFailed(const std::string& what) {
  std::fprintf(stderr, "fuzz set-up failed: %s\n", what.c_str());
  // exit runs the atexit handlers, so a scratch directory already made is still removed.
  std::exit(2);
}

std::string ProgramDir() {
  const char* dir = std::getenv("CATALOGUE_PROGRAM_DIR");
  // A variable set to an empty string counts as unset and falls through to the build's macro.
  if (dir != nullptr && *dir != '\0') return dir;
  return CATALOGUE_PROGRAM_DIR;
}

const std::string& ScratchDir() {
  if (!g_scratch.empty()) return g_scratch;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") +
                        "/catalogue-fuzz.XXXXXX";
  // mkdtemp overwrites the six X characters in place, so it needs a writable buffer ending in a
  // null byte.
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
  // O_TRUNC matters because RunProgram rewrites the same stdin file: a shorter input must not keep
  // the tail of a longer one.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) SetupFailed("cannot write " + path);
  std::size_t done = 0;
  // One write may take part of the bytes: if 6 of 10 go out, the next call sends 4 from offset 6.
  // Empty input skips the loop and leaves an empty file.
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
  // A directory that does not exist is no error, so callers can clear one before its first use.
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
  // readdir promises no order; sorting makes the result comparable with a fixed string.
  std::sort(names.begin(), names.end());
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : " ") + name;
  return list;
}

ProgramRun RunProgram(const std::string& dir, const char* program,
                      const std::string& input, int timeout_ms) {
  static const std::vector<std::string> env = ChildEnvironment();
  const std::string& scratch = ScratchDir();
  harness::ChildOptions options = harness::InDir(dir, {program});
  options.file = ProgramDir() + "/" + program;
  options.env = env;
  options.spawn = true;  // this process is large: no copy of it a run
  options.input = harness::ChildOptions::Input::kFile;
  options.input_file = scratch + "/stdin";
  WriteFile(options.input_file, input);
  ProgramRun run = harness::RunChild(options, "", timeout_ms);
  // A negative status is treated as a child that did not start, with the reason in run.err; it
  // ends the fuzzing instead of counting against the input.
  if (run.status < 0)
    SetupFailed("cannot start " + options.file + ": " + run.err);
  return run;
}

}  // namespace catalogue_fuzz
