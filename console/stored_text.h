// Bytes read from the catalogue made fit for the screen. A file may come
// from anyone, so what it holds is never written to the terminal as is.
#pragma once

#include <cstddef>

namespace catalogue {

// How many of the first `len` bytes are printable ASCII (0x20 to 0x7E) before
// the first that is not: `len` when all are. Eight bytes a step.
std::size_t PrintableAsciiRun(const unsigned char* bytes, std::size_t len);

// True when a stored character is written as itself: the C library calls
// it printable and it is no format character, except the zero width joiner
// and non-joiner, which emoji and several scripts need.
bool ShownAsText(char32_t c);

// What ShowableBytes copied: its bytes, and the screen columns they take.
struct ShownBytes {
  std::size_t bytes = 0;
  std::size_t columns = 0;
};

// Copies the first bytes of `in` (`len` bytes) to `out`, each byte that is
// not part of a character shown as text written as '?' (one column), so the
// copy has exactly as many bytes. Stops before a character that would pass
// `room`; all of them are copied when `room` >= `len`.
ShownBytes ShowableBytes(const char* in, std::size_t len, char* out,
                         std::size_t room);

}  // namespace catalogue
