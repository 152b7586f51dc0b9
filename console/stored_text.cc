#include "stored_text.h"

#include <cstdint>
#include <cstring>

#include "char_facts.h"
#include "console.h"
#include "format_chars.h"
#include "utf8.h"

namespace catalogue {
namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// High bits for the bytes of `w` that are not 0x20 to 0x7E: below 0x20
// (the subtraction borrows), or above 0x7E (the high bit is set after
// adding 1, or was set already). Zero exactly when all eight are printable.
std::uint64_t NotPrintableAscii(const unsigned char* bytes) {
  std::uint64_t w;
  std::memcpy(&w, bytes, sizeof w);
  std::uint64_t below_space = (w - kOnes * 0x20) & ~w;
  std::uint64_t above_tilde = (w + kOnes) | w;
  return (below_space | above_tilde) & kHighBits;
}

// The columns of a character shown as text, -1 for one that is not. A
// catalogue holds the same few characters again and again, so the last
// answer for each slot is kept (a code point of 0 never comes here).
int ShownColumns(char32_t c) {
  struct Seen {
    char32_t c;
    signed char columns;
  };
  static Seen seen[256];
  Seen& slot = seen[c & 0xFF];
  if (slot.c != c) {
    slot.c = c;
    slot.columns = static_cast<signed char>(ShownAsText(c) ? CharColumns(c) : -1);
  }
  return slot.columns;
}

}  // namespace

std::size_t PrintableAsciiRun(const unsigned char* bytes, std::size_t len) {
  std::size_t n = 0;
  while (n + 16 <= len &&
         (NotPrintableAscii(bytes + n) | NotPrintableAscii(bytes + n + 8)) == 0)
    n += 16;
  while (n + 8 <= len && NotPrintableAscii(bytes + n) == 0) n += 8;
  // The last few bytes as the last eight, overlapping what was looked at.
  if (n < len && len >= 8 && n + 8 > len &&
      NotPrintableAscii(bytes + len - 8) == 0)
    return len;
  while (n < len && bytes[n] >= 0x20 && bytes[n] < 0x7F) ++n;
  return n;
}

bool ShownAsText(char32_t c) {
  constexpr char32_t kZeroWidthNonJoiner = 0x200C, kZeroWidthJoiner = 0x200D;
  if (!CharPrintable(c)) return false;
  return !CharFormat(c) || c == kZeroWidthNonJoiner || c == kZeroWidthJoiner;
}

ShownBytes ShowableBytes(const char* in, std::size_t len, char* out,
                         std::size_t room) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(in);
  std::size_t limit = len < room ? len : room;
  ShownBytes shown;
  std::size_t& done = shown.bytes;
  while (done < len) {
    // Printable ASCII, the common case, in one run: a column a byte.
    std::size_t ascii = done;
    if (bytes[done] >= 0x20 && bytes[done] < 0x7F)
      ascii += PrintableAsciiRun(bytes + done, limit - done);
    std::memcpy(out + done, in + done, ascii - done);
    shown.columns += ascii - done;
    done = ascii;
    if (done == limit) break;
    int char_len = Utf8CharLength(bytes + done, len - done);
    // A stray byte is one '?'; a whole character that is not shown as text
    // is one '?' for each of its bytes.
    std::size_t n = char_len > 0 ? static_cast<std::size_t>(char_len) : 1;
    if (done + n > room) break;
    int columns = char_len > 1
                      ? ShownColumns(Utf8CodePoint(bytes + done, char_len))
                      : -1;
    if (columns >= 0) {
      std::memcpy(out + done, in + done, n);
      shown.columns += static_cast<std::size_t>(columns);
    } else {
      std::memset(out + done, '?', n);
      shown.columns += n;
    }
    done += n;
  }
  return shown;
}

namespace {

constexpr char kSpaces[] = "                                ";

void ShowSpaces(std::size_t count) {
  for (; count > sizeof kSpaces - 1; count -= sizeof kSpaces - 1)
    Show(kSpaces, LineEnd::kNo);
  Show(kSpaces, count, LineEnd::kNo);
}

// One field that is not all printable ASCII: its showable copy, then a
// space for each byte that takes no column of its own, so whatever follows
// starts where it would after a field of plain ASCII.
void ShowStoredPadded(const char* bytes, std::size_t len) {
  char showable[128];
  std::size_t columns = 0, total = len;
  while (len > 0) {
    ShownBytes shown = ShowableBytes(bytes, len, showable, sizeof showable);
    Show(showable, shown.bytes, LineEnd::kNo);
    columns += shown.columns;
    bytes += shown.bytes;
    len -= shown.bytes;
  }
  if (columns < total) ShowSpaces(total - columns);
}

bool AllPrintableAscii(const char* bytes, std::size_t len) {
  return PrintableAsciiRun(reinterpret_cast<const unsigned char*>(bytes),
                           len) == len;
}

}  // namespace

void ShowStored(const char* bytes, std::size_t len, LineEnd end) {
  ShowStoredLine(bytes, len, {len}, end);
}

void ShowStoredLine(const char* line, std::size_t len,
                    std::initializer_list<std::size_t> widths, LineEnd end) {
  // Most lines are plain ASCII text: shown as they are, with no copy.
  if (AllPrintableAscii(line, len)) {
    Show(line, len, end);
    return;
  }
  for (std::size_t width : widths) {
    width = width < len ? width : len;
    if (AllPrintableAscii(line, width))
      Show(line, width, LineEnd::kNo);
    else
      ShowStoredPadded(line, width);
    line += width;
    len -= width;
  }
  if (end == LineEnd::kYes) Show("", 0, LineEnd::kYes);
}

}  // namespace catalogue
