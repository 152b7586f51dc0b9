/*
 * Turns character bytes into screen columns and walks back to where the last character begins.
 */
#include "utf8.h"

#include "char_facts.h"

namespace catalogue {

int Utf8Columns(const unsigned char* bytes, int len) {
  if (len <= 1) return 1;
  return CharColumns(Utf8CodePoint(bytes, len));
}

std::size_t Utf8LastStart(const char* bytes, std::size_t len) {
  std::size_t start = len;
  while (start > 0) {
    --start;
    // Continuation bytes are 10xxxxxx, so 41 C3 A9 passes A9 and gives 1.
    if ((static_cast<unsigned char>(bytes[start]) & 0xC0) != 0x80) break;
  }
  return start;
}

}  // namespace catalogue
