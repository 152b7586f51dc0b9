/*
 * Repeats write() from the first byte not yet taken until none is left.
 */
#include "write_all.h"

#include <unistd.h>

#include <cerrno>

namespace catalogue {

bool WriteAll(int fd, const void* bytes, std::size_t len) {
  const char* next = static_cast<const char*>(bytes);
  while (len > 0) {
    ssize_t n = write(fd, next, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of 0 bytes sets no errno, yet callers report it.
      if (n == 0) errno = EIO;
      return false;
    }
    next += n;
    len -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace catalogue
