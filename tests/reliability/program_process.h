// A catalogue program (or a launcher that execs one) running as a child
// process in its own session, driven through pipes while it runs: a test
// sends answers piece by piece, reads the output as it comes, and can kill
// the program at any moment.
#pragma once

#include <string>

#include "child_process.h"

// dir, argv (argv[0] is the file executed), env, file_size_limit...
using ProcessOptions = harness::ChildOptions;
// exit_code, term_signal, timed_out, and the outputs.
using ProcessEnd = harness::ProcessResult;

class ProgramProcess : public harness::ChildProcess {
 public:
  static long long NowMs() { return harness::NowMs(); }
  static long long NowUs() { return harness::NowUs(); }
};

// Full path of a built catalogue program.
std::string BuiltProgram(const char* name);

// Occurrences of `needle` in `text`.
int CountOf(const std::string& text, const std::string& needle);
