#include "output_buffer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace catalogue {

std::size_t OutputBuffer::Append(const char* bytes, std::size_t len) {
  if (begin_ == end_) begin_ = end_ = 0;
  std::size_t room = kCapacity - end_;
  if (len > room) len = room;
  std::memcpy(bytes_ + end_, bytes, len);
  end_ += len;
  return len;
}

int OutputBuffer::Flush() {
  while (begin_ < end_) {
    ssize_t n = write(fd_, bytes_ + begin_, end_ - begin_);
    if (n < 0) return errno;
    if (n == 0) return EIO;  // a descriptor that takes nothing is not working
    std::size_t left = end_ - begin_;
    begin_ += static_cast<std::size_t>(n);
    // A blocked write that a signal cuts short returns what it moved, not
    // EINTR: the caller looks at its signals before writing on.
    if (static_cast<std::size_t>(n) < left) return EINTR;
  }
  begin_ = end_ = 0;
  return 0;
}

}  // namespace catalogue
