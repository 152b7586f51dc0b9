#include "run_program.h"

#include "built_programs.h"
#include "child_process.h"

std::string ProgramPath(const char* program) {
  return harness::ProgramPath(program);
}

RunResult RunProgram(const std::string& dir, const char* program,
                     const std::string& input, int timeout_ms) {
  harness::ChildOptions options;
  options.file = ProgramPath(program);
  options.argv = {program};
  options.dir = dir;
  return harness::RunChild(options, input, timeout_ms);
}
