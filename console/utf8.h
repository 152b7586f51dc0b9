// The few facts about UTF-8 that the console needs: how long a character
// is, which bytes may follow, what it stands for and how many columns it
// takes.
#pragma once

#include <cstddef>

namespace catalogue {

// Bytes in the character that `lead` starts: 1 for 0x00-0x7F, 2-4 for a
// valid lead byte, 0 for a byte that cannot start a character.
inline int Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xC2) return 0;  // continuation bytes and overlong C0/C1
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF5) return 4;
  return 0;
}

// True when `next` may be byte number `have` (1-3) of the character whose
// first `have` bytes are `bytes`; rejects overlong forms and surrogates.
inline bool Utf8Follows(const unsigned char* bytes, int have,
                        unsigned char next) {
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

// Length of the whole, valid character at the start of the `avail` bytes,
// or 0 when none starts there (a stray byte, a character cut off).
// Inline: a listing of text in other scripts asks once a character.
inline int Utf8CharLength(const unsigned char* bytes, std::size_t avail) {
  if (avail == 0) return 0;
  int len = Utf8Length(bytes[0]);
  if (len == 0 || static_cast<std::size_t>(len) > avail) return 0;
  for (int have = 1; have < len; ++have)
    if (!Utf8Follows(bytes, have, bytes[have])) return 0;
  return len;
}

// The code point of one whole, valid character of `len` bytes.
inline char32_t Utf8CodePoint(const unsigned char* bytes, int len) {
  if (len <= 1) return bytes[0];
  char32_t c = bytes[0] & (0x7F >> len);
  for (int i = 1; i < len; ++i) c = (c << 6) | (bytes[i] & 0x3F);
  return c;
}

// Screen columns of one whole character, from the C library's tables: 2 for
// East Asian wide and fullwidth ones, 0 for combining and zero-width marks,
// else 1.
int Utf8Columns(const unsigned char* bytes, int len);

// Start of the last character in `len` bytes of valid UTF-8.
std::size_t Utf8LastStart(const char* bytes, std::size_t len);

}  // namespace catalogue
