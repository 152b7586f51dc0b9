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
    if (ascii > done) {
      std::memcpy(out + done, in + done, ascii - done);
      shown.columns += ascii - done;
      done = ascii;
    }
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
      for (std::size_t i = 0; i < n; ++i) out[done + i] = in[done + i];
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

// A line of stored fields made fit for the screen, put together here and
// handed to the console in one piece (in more only when it is longer than
// this).
class ShownLine {
 public:
  // One stored field: its showable copy, then a space for each byte that
  // takes no column of its own, so whatever follows starts where it would
  // after a field of plain ASCII.
  void AddStored(const char* bytes, std::size_t len) {
    std::size_t columns = 0, total = len;
    while (len > 0) {
      if (Room() < kLongestChar) Flush();
      ShownBytes shown = ShowableBytes(bytes, len, bytes_ + used_, Room());
      used_ += shown.bytes;
      columns += shown.columns;
      bytes += shown.bytes;
      len -= shown.bytes;
    }
    for (std::size_t pad = columns < total ? total - columns : 0; pad > 0;) {
      if (Room() == 0) Flush();
      std::size_t n = pad < Room() ? pad : Room();
      std::memset(bytes_ + used_, ' ', n);
      used_ += n;
      pad -= n;
    }
  }

  void Finish(LineEnd end) {
    Show(bytes_, used_, end);
    used_ = 0;
  }

 private:
  static constexpr std::size_t kLongestChar = 4;
  std::size_t Room() const { return sizeof bytes_ - used_; }
  void Flush() { Finish(LineEnd::kNo); }

  char bytes_[256];
  std::size_t used_ = 0;
};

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
  ShownLine shown;
  for (std::size_t width : widths) {
    width = width < len ? width : len;
    shown.AddStored(line, width);
    line += width;
    len -= width;
  }
  shown.Finish(end);
}

}  // namespace catalogue
