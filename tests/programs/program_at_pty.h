// Starts a built catalogue program on a fresh pseudo-terminal.
#pragma once

#include <string>

#include "built_programs.h"
#include "pty_harness.h"
#include "run_program.h"

// Starts `program` in `dir`; false (error() tells why, and the test then
// skips) when this machine gives no pseudo-terminal.
inline bool StartProgramAt(PtyProcess& pty, const std::string& dir,
                           const char* program) {
  PtyOptions options;
  options.cwd = dir;
  return pty.Start(harness::ProgramPath(program), options);
}
