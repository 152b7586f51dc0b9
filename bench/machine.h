// What the figures were measured on.
#pragma once

#include <string>

namespace bench {

// CPU model, cores, kernel, and the file system that holds `dir`.
std::string DescribeMachine(const std::string& dir);

}  // namespace bench
