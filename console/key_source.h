// Where the bytes of the keys come from: the terminal, redirected standard
// input, or a script in the tests.
#pragma once

namespace catalogue {

class KeySource {
 public:
  enum class Got {
    kByte,         // *byte holds the next byte
    kTimeout,      // nothing arrived within the time given
    kInterrupted,  // a signal cut the wait short; the run goes on
    kEnd,          // the source is gone (end of input, read error)
  };

  // Waits at most `timeout_ms` for the next byte; a negative time waits
  // without limit.
  virtual Got Next(unsigned char* byte, int timeout_ms) = 0;

 protected:
  ~KeySource() = default;
};

}  // namespace catalogue
