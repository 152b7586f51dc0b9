// Bytes read from the catalogue made fit for the screen. A file may come
// from anyone, so what it holds is never written to the terminal as is.
#pragma once

#include <cstddef>

#include "console.h"

namespace catalogue {

// Shows bytes read from the catalogue: each byte that is not part of a
// printable UTF-8 character is written as '?', so no stored byte reaches
// the screen as a control and the line keeps its length.
void ShowStored(const char* bytes, std::size_t len, LineEnd end);
template <std::size_t N>
void ShowStoredField(const char (&field)[N], LineEnd end) {
  ShowStored(field, N, end);
}

// How many of the first `len` bytes are printable ASCII (0x20 to 0x7E) before
// the first that is not: `len` when all are. Eight bytes a step.
std::size_t PrintableAsciiRun(const unsigned char* bytes, std::size_t len);

// Copies the first bytes of `in` (`len` bytes) to `out`, each byte that is
// not part of a printable UTF-8 character written as '?', so the copy has
// exactly as many bytes. Stops before a character that would pass `room`;
// returns how many bytes it copied (all of them when `room` >= `len`).
std::size_t ShowableBytes(const char* in, std::size_t len, char* out,
                          std::size_t room);

}  // namespace catalogue
