// The few facts about UTF-8 that the answer reading needs: how long a
// character is, which bytes may follow, and how many columns it takes.
#pragma once

#include <cstddef>

namespace catalogue {

// Bytes in the character that `lead` starts: 1 for 0x00-0x7F, 2-4 for a
// valid lead byte, 0 for a byte that cannot start a character.
int Utf8Length(unsigned char lead);

// True when `next` may be byte number `have` (1-3) of the character whose
// first `have` bytes are `bytes`; rejects overlong forms and surrogates.
bool Utf8Follows(const unsigned char* bytes, int have, unsigned char next);

// Screen columns of one whole character: 2 for East Asian wide ones, 0 for
// combining marks, else 1.
int Utf8Columns(const unsigned char* bytes, int len);

// Start of the last character in `len` bytes of valid UTF-8.
std::size_t Utf8LastStart(const char* bytes, std::size_t len);

}  // namespace catalogue
