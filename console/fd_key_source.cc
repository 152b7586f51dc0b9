#include "fd_key_source.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "terminal.h"

namespace catalogue {

KeySource::Got FdKeySource::Next(unsigned char* byte, int timeout_ms) {
  if (begin_ < end_) {
    *byte = bytes_[begin_++];
    return Got::kByte;
  }
  if (fd_ < 0) return Got::kEnd;
  before_wait_();
  for (;;) {
    switch (terminal::WaitFor(fd_, POLLIN, timeout_ms)) {
      case terminal::Wait::kTimeout:
        return Got::kTimeout;
      case terminal::Wait::kInterrupted:
        return Got::kInterrupted;
      case terminal::Wait::kReady:
        break;
    }
    ssize_t n = read(fd_, bytes_, kBlock);
    if (n > 0) {
      begin_ = 1;
      end_ = static_cast<std::size_t>(n);
      *byte = bytes_[0];
      return Got::kByte;
    }
    if (n < 0 && errno == EINTR) {
      terminal::EndIfSignalled();
      return Got::kInterrupted;
    }
    // Someone else's O_NONBLOCK on a shared descriptor: wait again.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    // End of file, or a read error (EIO: the terminal is gone). Either way
    // no byte will ever come, so no spinning on it.
    return Got::kEnd;
  }
}

}  // namespace catalogue
