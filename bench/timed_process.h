// Runs a program as the bench's child, timed from the fork: in its own
// session (no terminal to fall back on when its input runs out), with
// standard input from a file and standard output to a pipe or a file.
#pragma once

#include <string>
#include <utility>
#include <vector>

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

struct Outcome {
  double first_byte_s = -1;  // fork to the first byte on the pipe; -1 if none
  double exit_s = 0;         // fork to the end of the wait
  double max_rss_kib = 0;    // peak resident memory of the child
};

// Runs `launch` to its end. A run that does not exit with 0 ends the bench.
Outcome RunTimed(const Launch& launch);

// The path of a program or bench helper built beside the bench.
std::string ProgramPath(const char* name);

}  // namespace bench
