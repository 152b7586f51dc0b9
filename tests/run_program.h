// Runs one of the catalogue programs as a process, in its own session (so it
// has no terminal to fall back on), with the given bytes on standard input.
#pragma once

#include <string>

struct RunResult {
  int exit_code = -1;    // when it exited
  int term_signal = 0;   // when a signal ended it
  bool timed_out = false;
  std::string out, err;
};

// Full path of a built program.
std::string ProgramPath(const char* program);

RunResult RunProgram(const std::string& dir, const char* program,
                     const std::string& input, int timeout_ms = 20000);

// Bytes with CR, LF, BEL and other control bytes made visible, for readable
// test failures.
std::string Escaped(const std::string& bytes);
