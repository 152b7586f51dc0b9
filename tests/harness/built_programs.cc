/*
 * Joins program names to the directory compiled in as PROGRAM_DIR.
 */
#include "built_programs.h"

namespace harness {

std::string ProgramDir() { return PROGRAM_DIR; }

std::string ProgramPath(const char* name) { return ProgramDir() + "/" + name; }

}  // namespace harness
