// Console services: the line-by-line screen and the fixed-width answer
// fields. The same in every program; no program sees the terminal itself.
#pragma once

#include <cstddef>

namespace catalogue {

enum class LineEnd { kNo, kYes };

// Takes the terminal (when standard input or output is one) and installs the
// signal handlers that give it back on every way the run can end.
void StartConsole();

// As StartConsole(), for a listing, whose pauses only pace a screen: when
// standard output is not a terminal, no terminal is taken or changed, and
// every answer that would come from one ends at once as Enter alone would,
// with nothing echoed, so the output holds exactly the listing whether or
// not a terminal is there. Redirected standard input is still read.
void StartListingConsole();

// Writes exactly `len` bytes at the cursor, then CR LF if asked. Output is
// buffered; it is flushed before every answer is read and when the run ends.
void Show(const char* text, std::size_t len, LineEnd end);
template <std::size_t N>
void Show(const char (&text)[N], LineEnd end) {  // a string literal
  Show(text, N - 1, end);
}
// Shows a fixed-width field at its full width (no terminator).
template <std::size_t N>
void ShowField(const char (&field)[N], LineEnd end) {
  Show(field, N, end);
}

// Reads one answer key by key into the first bytes of `field`; the rest of
// the field keeps its content, and Enter alone leaves it all unchanged.
void ReadAnswer(char* field, std::size_t width);
template <std::size_t N>
void ReadAnswer(char (&field)[N]) {
  ReadAnswer(field, N);
}

// Reads a one-digit number into `field`: only 0 to 9 can be typed. Enter
// with no digit leaves the field unchanged and echoes nothing.
void ReadDigit(char (&field)[1]);

// The console's end step, registered with the end of the run: writes out
// what is buffered, then gives the terminal back its own settings. Safe to
// call more than once.
void FinishConsole();

}  // namespace catalogue
