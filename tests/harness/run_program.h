// Runs one of the catalogue programs as a process, in its own session (so it
// has no terminal to fall back on), with the given bytes on standard input.
#pragma once

#include <string>

#include "escaped.h"
#include "process_result.h"

// How the run ended (exit code or signal, timed out) and both outputs.
using RunResult = harness::ProcessResult;

// Full path of a built program.
std::string ProgramPath(const char* program);

RunResult RunProgram(const std::string& dir, const char* program,
                     const std::string& input, int timeout_ms = 20000);

// Bytes with CR, LF, BEL and other control bytes made visible, for readable
// test failures.
using harness::Escaped;
