// Bytes made readable for a failure message: \r, \n, \t, \a, \b, a doubled
// backslash, and \xHH for every other byte outside printable ASCII. Each
// \n is followed by a real line break, so output keeps its lines.
#pragma once

#include <string>

namespace harness {

std::string Escaped(const std::string& bytes);

}  // namespace harness
