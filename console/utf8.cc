#include "utf8.h"

namespace catalogue {
namespace {

struct Range {
  char32_t first, last;
};

// East Asian Wide and Fullwidth blocks, and the emoji blocks that terminals
// draw two columns wide. A table of blocks, not of single characters: the
// programs ignore the locale, and a block-level answer is right for the
// characters a catalogue title is likely to hold.
constexpr Range kWide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},
    {0x23E9, 0x23EC},   {0x23F0, 0x23F0},   {0x23F3, 0x23F3},
    {0x25FD, 0x25FE},   {0x2614, 0x2615},   {0x2648, 0x2653},
    {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},
    {0x26CE, 0x26CE},   {0x26D4, 0x26D4},   {0x26EA, 0x26EA},
    {0x26F2, 0x26F3},   {0x26F5, 0x26F5},   {0x26FA, 0x26FA},
    {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},
    {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},
    {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},
    {0x27B0, 0x27B0},   {0x27BF, 0x27BF},   {0x2B1B, 0x2B1C},
    {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x2E80, 0x303E},
    {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},
    {0xA000, 0xA4CF},   {0xA960, 0xA97F},   {0xAC00, 0xD7A3},
    {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},
    {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4},
    {0x17000, 0x18CFF}, {0x1B000, 0x1B2FF}, {0x1F004, 0x1F004},
    {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A},
    {0x1F200, 0x1F251}, {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF},
    {0x1F7E0, 0x1F7EB}, {0x1F90C, 0x1F9FF}, {0x1FA70, 0x1FAFF},
    {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

// Combining marks draw over the character before them; erasing one must not
// move the cursor.
constexpr Range kCombining[] = {
    {0x0300, 0x036F}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF},
    {0x200B, 0x200F}, {0x20D0, 0x20FF}, {0xFE00, 0xFE0F},
    {0xFE20, 0xFE2F},
};

template <std::size_t N>
bool InRanges(const Range (&ranges)[N], char32_t c) {
  for (const Range& r : ranges)
    if (c >= r.first && c <= r.last) return true;
  return false;
}

}  // namespace

int Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xC2) return 0;  // continuation bytes and overlong C0/C1
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF5) return 4;
  return 0;
}

bool Utf8Follows(const unsigned char* bytes, int have, unsigned char next) {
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

int Utf8Columns(const unsigned char* bytes, int len) {
  if (len <= 1) return 1;
  char32_t c = bytes[0] & (0x7F >> len);
  for (int i = 1; i < len; ++i) c = (c << 6) | (bytes[i] & 0x3F);
  if (InRanges(kCombining, c)) return 0;
  return InRanges(kWide, c) ? 2 : 1;
}

std::size_t Utf8LastStart(const char* bytes, std::size_t len) {
  std::size_t start = len;
  while (start > 0) {
    --start;
    if ((static_cast<unsigned char>(bytes[start]) & 0xC0) != 0x80) break;
  }
  return start;
}

}  // namespace catalogue
