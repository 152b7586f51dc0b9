// Console services: the line-by-line screen and the fixed-width answer
// fields. The same in every program; no program sees the terminal itself.
#pragma once

#include <cstddef>
#include <initializer_list>

namespace catalogue {

enum class LineEnd { kNo, kYes };

// Takes the terminal (when standard input or output is one) and installs the
// signal handlers that give it back on every way the run can end.
void StartConsole();

// As StartConsole(), for a listing, whose pauses only pace a screen: when
// standard output is not a terminal, no terminal is taken or changed, and
// every answer that would come from one ends at once as Enter alone would,
// its echo included. Redirected standard input is still read.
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

// Turns a to z into A to Z; every other byte stays.
void UpperCase(char* field, std::size_t width);
template <std::size_t N>
void UpperCase(char (&field)[N]) {
  UpperCase(field, N);
}

// Adds `literal` (0-9) to the decimal digit string, with carry from the
// right; a carry out of the leftmost digit is dropped.
void AddDigit(char* digits, std::size_t width, int literal);
template <std::size_t N>
void AddDigit(char (&digits)[N], int literal) {
  AddDigit(digits, N, literal);
}

template <std::size_t N>
void FillSpaces(char (&field)[N]) {
  for (char& c : field) c = ' ';
}
template <std::size_t N>
bool AllSpaces(const char (&field)[N]) {
  for (char c : field)
    if (c != ' ') return false;
  return true;
}
inline bool IsYes(char answer) { return answer == 'Y' || answer == 'y'; }
inline bool IsNo(char answer) { return answer == 'N' || answer == 'n'; }

// The console's end step, registered with the end of the run: writes out
// what is buffered, then gives the terminal back its own settings. Safe to
// call more than once.
void FinishConsole();

}  // namespace catalogue
