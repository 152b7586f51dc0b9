#include "key_bounds.h"

#include <cstring>

namespace catalogue {
namespace {

// Sets an L-byte string to the next one in byte order; false when it is
// all 0xFF and has none.
bool Increment(unsigned char* bytes, std::size_t len) {
  for (std::size_t i = len; i-- > 0;) {
    if (bytes[i] != 0xFF) {
      ++bytes[i];
      return true;
    }
    bytes[i] = 0;
  }
  return false;
}

}  // namespace

bool StartBound(KeyedFile::Rel rel, const char* field, std::size_t len,
                unsigned char* bound) {
  std::memcpy(bound, field, len);
  // A key whose first len bytes are greater than v is one at or above the
  // next len-byte string after v.
  return rel != KeyedFile::Rel::kGreater || Increment(bound, len);
}

}  // namespace catalogue
