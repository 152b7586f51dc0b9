// Where the build put the catalogue programs and the test helpers.
#pragma once

#include <string>

namespace harness {

// The build's bin directory.
std::string ProgramDir();
// ProgramDir() + "/" + name.
std::string ProgramPath(const char* name);

}  // namespace harness
