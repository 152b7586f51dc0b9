/*
 * Handles one UTF-8 character at a time: the lead byte gives the length, then each later byte is
 * tested for its place. Decoding and column counting repeat none of these tests, so callers
 * validate first.
 */
#include "utf8.h"

#include "char_facts.h"

namespace catalogue {

int Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xC2) return 0;  // continuation bytes and overlong C0/C1
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF5) return 4;
  return 0;
}

bool Utf8Follows(const unsigned char* bytes, int have, unsigned char next) {
  // Only the second byte's range depends on the lead, so E0 9F is refused while E1 9F may stand.
  if (have != 1) return next >= 0x80 && next <= 0xBF;
  unsigned char low = 0x80, high = 0xBF;
  switch (bytes[0]) {
    case 0xE0: low = 0xA0; break;   // overlong
    case 0xED: high = 0x9F; break;  // surrogates
    case 0xF0: low = 0x90; break;   // overlong
    case 0xF4: high = 0x8F; break;  // past U+10FFFF
    default: break;
  }
  return next >= low && next <= high;
}

int Utf8CharLength(const unsigned char* bytes, std::size_t avail) {
  if (avail == 0) return 0;
  int len = Utf8Length(bytes[0]);
  if (len == 0 || static_cast<std::size_t>(len) > avail) return 0;
  for (int have = 1; have < len; ++have)
    if (!Utf8Follows(bytes, have, bytes[have])) return 0;
  return len;
}

char32_t Utf8CodePoint(const unsigned char* bytes, int len) {
  if (len <= 1) return bytes[0];
  // The mask keeps the lead's payload bits: E2 82 AC has len 3 and mask 0x0F, giving 2, then 0x82,
  // then 0x20AC.
  char32_t c = bytes[0] & (0x7F >> len);
  for (int i = 1; i < len; ++i) c = (c << 6) | (bytes[i] & 0x3F);
  return c;
}

int Utf8Columns(const unsigned char* bytes, int len) {
  if (len <= 1) return 1;
  return CharColumns(Utf8CodePoint(bytes, len));
}

std::size_t Utf8LastStart(const char* bytes, std::size_t len) {
  std::size_t start = len;
  while (start > 0) {
    --start;
    if ((static_cast<unsigned char>(bytes[start]) & 0xC0) != 0x80) break;
  }
  return start;
}

}  // namespace catalogue
