// The editing of one answer: what the keys do to the characters held and
// what is echoed for them. Knows nothing of terminals; the console feeds it
// keys and writes out its echo.
#pragma once

#include <cstddef>

#include "key_decoder.h"

namespace catalogue {

// Receives the bytes echoed for the keys.
class EchoSink {
 public:
  virtual void Echo(const char* bytes, std::size_t len) = 0;

 protected:
  ~EchoSink() = default;
};

class AnswerEditor {
 public:
  // Widest field an answer can fill; a wider one is filled this far.
  static constexpr std::size_t kMaxWidth = 256;

  // `digits_only`: a one-digit number (only 0-9, Enter with nothing held
  // echoes nothing). `quiet`: redirected input, so no echo and no bell.
  AnswerEditor(std::size_t width, bool digits_only, bool quiet);

  // Applies one key, echoing into `echo`. True when the key ends the answer.
  bool Apply(const KeyPress& key, EchoSink& echo);

  // Copies the characters held over the first bytes of `field`; the rest of
  // the field keeps its content.
  void StoreInto(char* field) const;

 private:
  void Bell(EchoSink& echo) const;
  void Put(const char* bytes, std::size_t len, EchoSink& echo) const;
  void EraseEcho(const char* bytes, std::size_t len, EchoSink& echo) const;

  std::size_t width_;
  bool digits_only_;
  bool quiet_;
  char held_[kMaxWidth];
  std::size_t held_len_ = 0;
  // Erased characters, the last erased on top: Right brings them back.
  char erased_[kMaxWidth];
  std::size_t erased_len_ = 0;
};

// How an answer ended.
enum class AnswerEnd {
  kKey,       // a key ended it
  kInputEnd,  // the key source ran out
};

// Feeds keys to `editor` until one ends the answer. The caller then stores
// what is held.
AnswerEnd EditAnswer(KeyDecoder& keys, AnswerEditor& editor, EchoSink& echo);

}  // namespace catalogue
