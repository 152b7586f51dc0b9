#include "stored_text.h"

#include <cstdint>
#include <cstring>

#include "char_facts.h"
#include "console.h"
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

std::size_t ShowableBytes(const char* in, std::size_t len, char* out,
                          std::size_t room) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(in);
  std::size_t limit = len < room ? len : room;
  std::size_t done = 0;
  while (done < len) {
    // Printable ASCII, the common case, in one run.
    std::size_t ascii = done + PrintableAsciiRun(bytes + done, limit - done);
    std::memcpy(out + done, in + done, ascii - done);
    done = ascii;
    if (done == limit) break;
    int char_len = Utf8CharLength(bytes + done, len - done);
    // A stray byte is one '?'; a whole character that is no text is one
    // '?' for each of its bytes.
    std::size_t n = char_len > 0 ? static_cast<std::size_t>(char_len) : 1;
    if (done + n > room) break;
    if (char_len > 1 && CharPrintable(Utf8CodePoint(bytes + done, char_len)))
      std::memcpy(out + done, in + done, n);
    else
      std::memset(out + done, '?', n);
    done += n;
  }
  return done;
}

void ShowStored(const char* bytes, std::size_t len, LineEnd end) {
  // Most fields are plain ASCII text: shown as they are, with no copy.
  if (PrintableAsciiRun(reinterpret_cast<const unsigned char*>(bytes), len) ==
      len) {
    Show(bytes, len, end);
    return;
  }
  char showable[128];
  while (len > 0) {
    std::size_t n = ShowableBytes(bytes, len, showable, sizeof showable);
    Show(showable, n, LineEnd::kNo);
    bytes += n;
    len -= n;
  }
  if (end == LineEnd::kYes) Show("", 0, LineEnd::kYes);
}

}  // namespace catalogue
