#include "stored_text.h"

#include <cstring>

#include "char_facts.h"
#include "console.h"
#include "utf8.h"

namespace catalogue {

std::size_t ShowableBytes(const char* in, std::size_t len, char* out,
                          std::size_t room) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(in);
  std::size_t limit = len < room ? len : room;
  std::size_t done = 0;
  while (done < len) {
    // Printable ASCII, the common case, in one run.
    std::size_t ascii = done;
    while (ascii < limit && bytes[ascii] >= 0x20 && bytes[ascii] < 0x7F) ++ascii;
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
