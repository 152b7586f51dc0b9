// How a child process ended and what it wrote: the one result of every run
// the tests, the fuzz targets and the benchmarks make.
#pragma once

#include <string>

namespace harness {

struct ProcessResult {
  int status = -1;        // the wait status (WIFSIGNALED...); -1 before the end
  int exit_code = -1;     // when it exited, else -1
  int term_signal = 0;    // when a signal ended it, else 0
  bool timed_out = false; // killed at the time limit
  std::string out, err;   // captured standard output and error
  double seconds = 0;     // from the start to the end of the wait
  double first_out_seconds = -1;  // from the start to the first output byte
  // Peak resident memory. It counts the anonymous memory the parent had
  // when it forked (all of the parent's, when spawned): the floor a
  // do-nothing program shows.
  double max_rss_kib = 0;

  bool exited() const { return exit_code >= 0; }
  bool signaled() const { return term_signal != 0; }
};

// Fills status, exit_code and term_signal from a wait status.
void SetEnd(ProcessResult* result, int wait_status);

// One line for a report: "exit code 0", "ended by signal 2 (Interrupt)" or
// "did not end in time (killed)".
std::string Describe(const ProcessResult& result);

}  // namespace harness
