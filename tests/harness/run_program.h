// A built catalogue program run as a child process in its own session (so
// it has no terminal to fall back on), in a given directory.
#pragma once

#include <string>
#include <vector>

#include "child_process.h"
#include "process_result.h"

namespace harness {

// Options that run `argv` (argv[0] a built program, or a launcher that
// execs one) in `dir`, everything else as by default.
ChildOptions InDir(const std::string& dir, std::vector<std::string> argv);

// Runs the built `program` in `dir` with `input` on standard input (closed
// once written) and waits for its end; killed after `timeout_ms`.
ProcessResult RunProgram(const std::string& dir, const char* program,
                         const std::string& input, int timeout_ms = 20000);

}  // namespace harness
