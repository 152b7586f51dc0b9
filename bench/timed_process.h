// Runs a program as the bench's child, timed from the fork: in its own
// session (no terminal to fall back on when its input runs out), with
// standard input from a file and standard output to a pipe or a file.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "process_result.h"

namespace bench {

struct Launch {
  Launch(std::string path, std::string dir)
      : path(std::move(path)), dir(std::move(dir)) {}

  std::string path;  // the executable
  std::string dir;   // working folder
  std::vector<std::string> args;  // after the program name
  std::string input = "/dev/null";
  std::string output;  // a file made anew for the run; empty: a pipe
};

// Runs `launch` to its end: first_out_seconds (on the pipe; -1 with a file
// or when nothing came), seconds (fork to the end of the wait) and
// max_rss_kib of the child. A run that does not exit with 0 ends the bench.
harness::ProcessResult RunTimed(const Launch& launch);

}  // namespace bench
