/*
 * Builds child options for a directory and argument list, and runs a built program with them
 * through RunChild.
 */
#include "run_program.h"

#include <utility>

#include "built_programs.h"

namespace harness {

ChildOptions InDir(const std::string& dir, std::vector<std::string> argv) {
  ChildOptions options;
  options.argv = std::move(argv);
  options.dir = dir;
  return options;
}

ProcessResult RunProgram(const std::string& dir, const char* program,
                         const std::string& input, int timeout_ms) {
  ChildOptions options = InDir(dir, {program});
  // argv[0] stays the bare name; the path is given separately.
  options.file = ProgramPath(program);
  return RunChild(options, input, timeout_ms);
}

}  // namespace harness
