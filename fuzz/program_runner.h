// Runs a built catalogue program as a child process: in its own session
// (no controlling terminal, so input that runs out stays run out), in a
// given directory, with standard input read from a file of given bytes (so
// the program's reads see the same blocks every run) and both outputs
// captured.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "process_result.h"

namespace catalogue_fuzz {

// exit_code, term_signal, timed_out, out, err.
using ProgramRun = harness::ProcessResult;

// The directory of the built programs: $CATALOGUE_PROGRAM_DIR, else the
// build's bin directory.
std::string ProgramDir();

// A scratch directory of this process under $TMPDIR (or /tmp), made once
// and removed at exit.
const std::string& ScratchDir();

// Runs `program` in `dir` with `input` as its standard input; a run longer
// than `timeout_ms` is killed (timed_out). The sanitizers of the child
// abort on their first report, so any report comes back as a signal.
ProgramRun RunProgram(const std::string& dir, const char* program,
                      const std::string& input, int timeout_ms = 20000);

// One line for a report: how the run ended.
using harness::Describe;

// Whole-file helpers; a failure ends the fuzzing (not an input's fault).
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
// Removes the files in `dir` (no subdirectories), then `dir`.
void RemoveDir(const std::string& dir);
// The names of the files in `dir`, sorted.
std::string ListDir(const std::string& dir);

// Stops the whole fuzzing with a message: the set-up failed.
[[noreturn]] void SetupFailed(const std::string& what);

}  // namespace catalogue_fuzz
