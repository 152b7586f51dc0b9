/*
 * Builds a printable copy of the bytes in a single pass.
 */
#include "escaped.h"

#include <cstdio>

namespace harness {

std::string Escaped(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  // Unsigned, so bytes from 0x80 up stay positive: 0xE9 prints as \xE9, where a signed char would
  // widen to FFFFFFE9.
  for (unsigned char c : bytes) {
    switch (c) {
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n\n"; break;
      case '\t': out += "\\t"; break;
      case '\a': out += "\\a"; break;
      case '\b': out += "\\b"; break;
      case '\\': out += "\\\\"; break;
      default:
        if (c < 0x20 || c >= 0x7F) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02X", c);
          out += hex;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

}  // namespace harness
