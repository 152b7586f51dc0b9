// A catalogue program (or a launcher that execs one) running as a child
// process in its own session, driven through pipes while it runs: a test
// sends answers piece by piece, reads the output as it comes, and can kill
// the program at any moment.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "child_process.h"

// argv (argv[0] is the file executed), dir, env, file_size_limit...
using ProcessOptions = harness::ChildOptions;
// exit_code, term_signal, timed_out, and the outputs.
using ProcessEnd = harness::ProcessResult;

class ProgramProcess : public harness::ChildProcess {
 public:
  static long long NowMs() { return harness::NowMs(); }
  static long long NowUs() { return harness::NowUs(); }
};

// Options that run `argv` in `dir`, everything else as by default.
inline ProcessOptions InDir(const std::string& dir,
                            std::vector<std::string> argv) {
  ProcessOptions options;
  options.argv = std::move(argv);
  options.dir = dir;
  return options;
}

// Full path of a built catalogue program.
std::string BuiltProgram(const char* name);

// Occurrences of `needle` in `text`.
int CountOf(const std::string& text, const std::string& needle);
