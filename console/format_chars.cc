/*
 * Tests a code point against a sorted range table in two steps: a bitmap built at compile time
 * rejects blocks without format characters, then a binary search settles the rest.
 */
#include "format_chars.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

namespace catalogue {
namespace {

struct Range {
  char32_t first, last;
};

constexpr Range kFormatChars[] = {
#include "format_char_ranges.inc"
};

// Strict order leaves at most one range that can hold a given character, which the search in
// CharFormat relies on.
constexpr bool Ordered() {
  for (std::size_t i = 1; i < std::size(kFormatChars); ++i)
    if (kFormatChars[i - 1].last >= kFormatChars[i].first) return false;
  return true;
}
static_assert(Ordered(), "the ranges must be sorted and apart");

// One bit for each block of 256 code points that holds a format character:
// most characters are answered by that bit alone.
constexpr int kBlockShift = 8;
// 0x10FFFF >> 8 is 4351, so 4352 blocks, held in 68 words.
constexpr std::size_t kBlocks = (0x10FFFF >> kBlockShift) + 1;
using BlockBits = std::array<std::uint64_t, (kBlocks + 63) / 64>;

constexpr BlockBits MakeBlockBits() {
  BlockBits bits{};
  for (const Range& r : kFormatChars)
    for (char32_t b = r.first >> kBlockShift; b <= r.last >> kBlockShift; ++b)
      bits[b / 64] |= std::uint64_t{1} << (b % 64);
  return bits;
}
constexpr BlockBits kBlockBits = MakeBlockBits();

}  // namespace

bool CharFormat(char32_t c) {
  // Keeps the bitmap index below in bounds.
  if (c > 0x10FFFF) return false;
  char32_t block = c >> kBlockShift;
  if ((kBlockBits[block / 64] >> (block % 64) & 1) == 0) return false;
  // Finds the first range starting beyond c; only the one before it can contain c. With ranges 5-7
  // and 10-12, 8 lands on the second, and 8 > 7 gives false.
  const Range* after = std::upper_bound(
      std::begin(kFormatChars), std::end(kFormatChars), c,
      [](char32_t value, const Range& r) { return value < r.first; });
  return after != std::begin(kFormatChars) && c <= (after - 1)->last;
}

}  // namespace catalogue
