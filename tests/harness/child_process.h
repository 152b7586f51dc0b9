// A program run as a child process in its own session (no terminal to fall
// back on when its input runs out), with default signal actions: fed on
// standard input, its outputs read as they come, ended at a time limit.
// One result type for every way it ends (see process_result.h).
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "monotonic_clock.h"
#include "process_result.h"

namespace harness {

struct ChildOptions {
  std::vector<std::string> argv;  // argv[0] is the file executed...
  std::string file;               // ...unless this names it
  std::string dir;                // working directory; empty: ours
  std::vector<std::string> env;   // "NAME=value", over our environment

  // Standard input: a pipe fed by Send() (or RunChild's `input`), a file, or
  // closed from the start.
  enum class Input { kPipe, kFile, kClosed };
  Input input = Input::kPipe;
  std::string input_file;

  // Each output: captured into the result, read and dropped (still timed),
  // written to a file made anew, or this process's own.
  enum class Output { kCapture, kDiscard, kFile, kInherit };
  Output out = Output::kCapture;
  std::string out_file;
  Output err = Output::kCapture;
  std::string err_file;

  rlim_t file_size_limit = RLIM_INFINITY;  // RLIMIT_FSIZE in the child
  std::vector<int> ignored_signals;        // SIG_IGN in the child

  // Started by posix_spawn rather than fork, when neither of the two above
  // is asked for: no copy of a large parent (a fuzz target under the
  // sanitizers) for each run, but max_rss_kib then counts all of ours.
  bool spawn = false;
};

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();  // kills and reaps whatever is left
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // False, with error(), when the pipes, files or process could not be made.
  // A program that cannot be executed, or a `dir` that cannot be entered,
  // ends the child with exit code 127 or 126 (spawned: such an error).
  bool Start(const ChildOptions& options);
  const std::string& error() const { return error_; }
  pid_t pid() const { return pid_; }

  // Writes all of `bytes` to standard input, reading the outputs meanwhile;
  // false once the program no longer reads it.
  bool Send(const std::string& bytes);
  // Queues `bytes` for standard input without waiting: they are written
  // while pumping, and Wait() closes the input once they are.
  void QueueInput(const std::string& bytes) { pending_ += bytes; }
  // Closes standard input now; bytes not yet written are dropped.
  void CloseInput();

  // Writes what input the pipe takes and reads what output arrives within
  // `timeout_us` (returns at the first event). False once both outputs and
  // the process have ended.
  bool Pump(long long timeout_us);

  // Pumps until `done(out())` holds; false at `deadline_us` (NowUs clock)
  // or when the output ended first.
  template <typename Done>
  bool PumpUntil(Done done, long long deadline_us) {
    for (;;) {
      if (done(result_.out)) return true;
      long long left = deadline_us - NowUs();
      if (left <= 0) return false;
      if (!Pump(left)) return done(result_.out);
    }
  }
  // True once both captured outputs have ended.
  bool ended() const { return out_fd_ < 0 && err_fd_ < 0; }

  void Kill(int sig);

  // Writes what is still queued for the input and closes it, reads both
  // outputs to their end and reaps the program; kills it with SIGKILL when
  // it has not ended within `timeout_ms` (timed_out).
  const ProcessResult& Wait(int timeout_ms);

  const std::string& out() const { return result_.out; }
  const std::string& err() const { return result_.err; }

 private:
  bool Reap(int flags);
  void ReadFrom(int* fd, std::string* into, bool keep);
  void WriteInput();

  std::string error_;
  pid_t pid_ = -1;
  int pidfd_ = -1;
  bool reaped_ = false;
  int in_ = -1, out_fd_ = -1, err_fd_ = -1;
  bool keep_out_ = true, keep_err_ = true;
  std::string pending_;  // queued for the input
  bool close_when_written_ = false;
  long long start_us_ = 0;
  ProcessResult result_;
};

// Runs `options` with `input` on a piped standard input (closed once
// written) and waits for the end, as ChildProcess::Wait.
ProcessResult RunChild(const ChildOptions& options, const std::string& input,
                       int timeout_ms);

// In a forked child: every signal's default action, nothing blocked, then
// `ignored` set to SIG_IGN. Only async-signal-safe calls.
void ResetSignals(const std::vector<int>& ignored);

}  // namespace harness
