// A catalogue program (or a launcher that execs one) running as a child
// process in its own session, driven through pipes while it runs: a test
// sends answers piece by piece, reads the output as it comes, and can kill
// the program at any moment.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <string>
#include <vector>

struct ProcessOptions {
  std::string dir;                // working directory
  std::vector<std::string> argv;  // argv[0] is the file executed
  std::vector<std::string> env;   // "NAME=value", added to the environment
  rlim_t file_size_limit = RLIM_INFINITY;  // RLIMIT_FSIZE in the child
};

struct ProcessEnd {
  int exit_code = -1;   // when it exited
  int term_signal = 0;  // when a signal ended it
  bool timed_out = false;
};

class ProgramProcess {
 public:
  ProgramProcess() = default;
  ~ProgramProcess();  // kills and reaps whatever is left
  ProgramProcess(const ProgramProcess&) = delete;
  ProgramProcess& operator=(const ProgramProcess&) = delete;

  // False when the pipes or the process could not be made.
  bool Start(const ProcessOptions& options);
  pid_t pid() const { return pid_; }

  // Writes all of `bytes` to the program's standard input; false once the
  // program no longer reads it.
  bool Send(const std::string& bytes);
  void CloseInput();

  // Reads what arrives on stdout and stderr within `timeout_us` (returns at
  // the first bytes). False once both have ended.
  bool Pump(long long timeout_us);

  // Pumps until `done(out())` holds; false at `deadline_us` (NowUs clock)
  // or when the output ended first.
  template <typename Done>
  bool PumpUntil(Done done, long long deadline_us) {
    for (;;) {
      if (done(out_)) return true;
      long long left = deadline_us - NowUs();
      if (left <= 0) return false;
      if (!Pump(left)) return done(out_);
    }
  }
  bool ended() const { return out_fd_ < 0 && err_fd_ < 0; }

  void Kill(int sig);

  // Closes the input, reads everything left, and reaps the program; kills
  // it when it has not ended within `timeout_ms`.
  ProcessEnd Wait(int timeout_ms);

  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }

  static long long NowMs();
  static long long NowUs();

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_fd_ = -1, err_fd_ = -1;
  bool reaped_ = false;
  ProcessEnd end_;
  std::string out_, err_;
};

// Full path of a built catalogue program.
std::string BuiltProgram(const char* name);

// Occurrences of `needle` in `text`.
int CountOf(const std::string& text, const std::string& needle);
