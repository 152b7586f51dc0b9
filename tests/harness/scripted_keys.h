// Keys from a script in virtual time, for tests and fuzz targets that read
// answers through the console's key source: bytes, pauses and signals, and
// the echo of the answers kept in a string.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "answer_editor.h"
#include "key_source.h"

namespace harness {

struct Beat {
  // kKey stands for a whole escape sequence, for a model of the keys: it
  // plays as one ESC byte, and `ms` holds what the model calls that key.
  enum class Kind { kByte, kPause, kSignal, kKey };
  Kind kind;
  unsigned char byte;
  int ms;
};

// Each byte a beat of its own.
std::vector<Beat> BytesScript(const std::string& bytes);

// Plays beats in virtual time. A wait of T ms gets the next byte when the
// pauses before it add up to at most T; else it times out after T, and
// what is left of the pause is waited first next time. After the beats the
// source is gone. A reader that times out 100,000 times calls
// `endless_wait` (by default it aborts): it would never end.
class ScriptedKeys final : public catalogue::KeySource {
 public:
  explicit ScriptedKeys(std::vector<Beat> beats,
                        void (*endless_wait)() = nullptr)
      : beats_(std::move(beats)), endless_wait_(endless_wait) {}

  Got Next(unsigned char* byte, int timeout_ms) override;

  std::size_t calls() const { return calls_; }
  std::size_t calls_after_end() const { return calls_after_end_; }
  std::size_t timeouts() const { return timeouts_; }
  // After a byte: the `ms` of the kKey beat that gave it (as ESC), or -1.
  int last_key() const { return last_key_; }

 private:
  std::vector<Beat> beats_;
  void (*endless_wait_)();
  int last_key_ = -1;
  std::size_t next_ = 0;
  bool ended_ = false;
  std::size_t calls_ = 0, calls_after_end_ = 0, timeouts_ = 0;
};

// The echo of the answers read, as the terminal would get it.
class StringEcho final : public catalogue::EchoSink {
 public:
  void Echo(const char* bytes, std::size_t len) override {
    text.append(bytes, len);
  }
  std::string text;
};

}  // namespace harness
