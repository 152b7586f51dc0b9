// What the C library knows of one Unicode character: whether a terminal
// draws it, and how many columns it takes. Taken under the C.UTF-8 locale
// through a locale object of its own, so the user's locale changes nothing.
#pragma once

namespace catalogue {

// True for a character a terminal draws as text. Never for the C0 and C1
// controls, 0x7F, surrogates, noncharacters or code points the library has
// no character for.
bool CharPrintable(char32_t c);

// Screen columns of a printable character: 0 (combining and other
// zero-width marks), 1, or 2 (East Asian wide and fullwidth). A character
// the library cannot tell the width of counts as 1.
int CharColumns(char32_t c);

}  // namespace catalogue
