/*
 * Splits a wait status into exit code and signal, and words the outcome.
 */
#include "process_result.h"

#include <sys/wait.h>

#include <cstring>

namespace harness {

void SetEnd(ProcessResult* result, int wait_status) {
  result->status = wait_status;
  // Exit 3 gives 3 and 0; SIGINT gives -1 and 2.
  result->exit_code = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  result->term_signal = WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0;
}

std::string Describe(const ProcessResult& result) {
  // Tested before the signal: a run killed at the limit also has SIGKILL in term_signal.
  if (result.timed_out) return "did not end in time (killed)";
  if (result.term_signal != 0)
    return "ended by signal " + std::to_string(result.term_signal) + " (" +
           strsignal(result.term_signal) + ")";
  return "exit code " + std::to_string(result.exit_code);
}

}  // namespace harness
