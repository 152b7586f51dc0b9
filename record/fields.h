// Operations on the record's fixed-width fields and one-byte answers: byte
// strings of their exact widths, never terminated.
#pragma once

#include <cstddef>

namespace catalogue {

// Turns a to z into A to Z; every other byte stays.
void UpperCase(char* field, std::size_t width);
template <std::size_t N>
void UpperCase(char (&field)[N]) {
  UpperCase(field, N);
}

// Adds `literal` (0-9) to the decimal digit string, with carry from the
// right; a carry out of the leftmost digit is dropped. A byte that is no
// digit counts as 0.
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

// A one-byte answer to a Y/N question, in either case.
inline bool IsYes(char answer) { return answer == 'Y' || answer == 'y'; }
inline bool IsNo(char answer) { return answer == 'N' || answer == 'n'; }

}  // namespace catalogue
