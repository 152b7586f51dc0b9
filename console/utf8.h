// The few facts about UTF-8 that the console needs: how long a character
// is, which bytes may follow, what it stands for and how many columns it
// takes.
#pragma once

#include <cstddef>

namespace catalogue {

// Bytes in the character that `lead` starts: 1 for 0x00-0x7F, 2-4 for a
// valid lead byte, 0 for a byte that cannot start a character.
int Utf8Length(unsigned char lead);

// True when `next` may be byte number `have` (1-3) of the character whose
// first `have` bytes are `bytes`; rejects overlong forms and surrogates.
bool Utf8Follows(const unsigned char* bytes, int have, unsigned char next);

// Length of the whole, valid character at the start of the `avail` bytes,
// or 0 when none starts there (a stray byte, a character cut off).
int Utf8CharLength(const unsigned char* bytes, std::size_t avail);

// The code point of one whole, valid character of `len` bytes.
char32_t Utf8CodePoint(const unsigned char* bytes, int len);

// Screen columns of one whole character, from the C library's tables: 2 for
// East Asian wide and fullwidth ones, 0 for combining and zero-width marks,
// else 1.
int Utf8Columns(const unsigned char* bytes, int len);

// Start of the last character in `len` bytes of valid UTF-8.
std::size_t Utf8LastStart(const char* bytes, std::size_t len);

}  // namespace catalogue
