// Bytes read from the catalogue made fit for the screen. A file may come
// from anyone, so what it holds is never written to the terminal as is.
#pragma once

#include <cstddef>
#include <initializer_list>

#include "console.h"

namespace catalogue {

// Shows bytes read from the catalogue: each byte that is not part of a
// printable UTF-8 character, and each byte of a format character (but the
// zero width joiner and non-joiner), is written as '?', so no stored byte
// reaches the screen as a control or changes how the line looks. Then a
// space for each byte beyond the screen columns the field takes, so the
// field takes as many columns as it has bytes. Plain ASCII is written as is.
void ShowStored(const char* bytes, std::size_t len, LineEnd end);
template <std::size_t N>
void ShowStoredField(const char (&field)[N], LineEnd end) {
  ShowStored(field, N, end);
}
// Shows a line of `len` bytes of stored fields side by side, `widths` bytes
// each from its start: each as ShowStored does, so every field starts at
// the screen column it has on a line of plain ASCII.
void ShowStoredLine(const char* line, std::size_t len,
                    std::initializer_list<std::size_t> widths, LineEnd end);
template <std::size_t N>
void ShowStoredLine(const char (&line)[N],
                    std::initializer_list<std::size_t> widths, LineEnd end) {
  ShowStoredLine(line, N, widths, end);
}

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
