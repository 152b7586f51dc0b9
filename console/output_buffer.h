// Console output on its way to a descriptor: a fixed buffer, written out in
// as many writes as the descriptor takes.
#pragma once

#include <cstddef>

namespace catalogue {

class OutputBuffer {
 public:
  static constexpr std::size_t kCapacity = 64 * 1024;

  constexpr explicit OutputBuffer(int fd) : fd_(fd) {}

  // Copies as many of the `len` bytes as there is room for; returns how many.
  std::size_t Append(const char* bytes, std::size_t len);

  // Writes out what is held. 0 once all of it is out; else the errno that
  // stopped it (EINTR too, also after a write that took only part), with
  // the bytes not yet written still held.
  int Flush();

  // Forgets what is held.
  void Discard() { begin_ = end_ = 0; }

 private:
  int fd_;
  std::size_t begin_ = 0, end_ = 0;
  char bytes_[kCapacity] = {};
};

}  // namespace catalogue
