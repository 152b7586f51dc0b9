// A file descriptor that closes itself: one owner, one close.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace catalogue {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  // The close keeps errno as it was, so a failure read after it is the
  // failure of the call that mattered.
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Gives the descriptor up without closing it.
  int Release() { return std::exchange(fd_, -1); }
  void Reset() {
    if (fd_ < 0) return;
    int err = errno;
    close(fd_);
    errno = err;
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

}  // namespace catalogue
