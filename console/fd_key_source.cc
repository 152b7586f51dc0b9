#include "fd_key_source.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "terminal.h"

namespace catalogue {

// The wait and the read are the only calls a key costs (poll only when the
// wait has a time limit): an ending signal needs no mask change around
// them, as it ends the run from its handler, and one that comes between
// the two still does.
KeySource::Got FdKeySource::Next(unsigned char* byte, int timeout_ms) {
  if (begin_ < end_) {
    *byte = bytes_[begin_++];
    return Got::kByte;
  }
  if (fd_ < 0) return Got::kEnd;
  before_wait_();
  bool wait_first = timeout_ms >= 0;
  for (;;) {
    if (wait_first) {
      pollfd poll_fd = {fd_, POLLIN, 0};
      int ready;
      {
        terminal::AtRest rest;
        ready = poll(&poll_fd, 1, timeout_ms);
      }
      if (ready == 0) return Got::kTimeout;
      if (ready < 0 && errno == EINTR) return Got::kInterrupted;
      // Ready, or an error that the read then reports.
    }
    ssize_t n;
    {
      terminal::AtRest rest;
      n = read(fd_, bytes_, kBlock);
    }
    if (n > 0) {
      begin_ = 1;
      end_ = static_cast<std::size_t>(n);
      *byte = bytes_[0];
      return Got::kByte;
    }
    if (n < 0 && errno == EINTR) return Got::kInterrupted;
    // Someone else's O_NONBLOCK on a shared descriptor: wait for a byte.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      wait_first = true;
      continue;
    }
    // End of file, or a read error (EIO: the terminal is gone). Either way
    // no byte will ever come, so no spinning on it.
    return Got::kEnd;
  }
}

}  // namespace catalogue
