// A key source reading a descriptor: the terminal, or redirected standard
// input. Bytes are read in blocks and kept for the next answer, so none is
// lost between answers.
#pragma once

#include <cstddef>

#include "key_source.h"

namespace catalogue {

class FdKeySource final : public KeySource {
 public:
  // `before_wait` runs before every wait that may block (the console writes
  // out its output there, so the prompt is on the screen).
  using BeforeWait = void (*)();
  constexpr explicit FdKeySource(BeforeWait before_wait)
      : before_wait_(before_wait) {}

  // Reads from `fd` from now on; nothing is read while it is -1.
  void Attach(int fd) { fd_ = fd; }

  // kEnd at end of file and on a read error; kInterrupted when a stop or a
  // continue cut the wait short. A signal that ends the run ends it inside
  // (see terminal::AtRest).
  Got Next(unsigned char* byte, int timeout_ms) override;

 private:
  static constexpr std::size_t kBlock = 4096;

  BeforeWait before_wait_;
  int fd_ = -1;
  std::size_t begin_ = 0, end_ = 0;
  unsigned char bytes_[kBlock] = {};
};

}  // namespace catalogue
