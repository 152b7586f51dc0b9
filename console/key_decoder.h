// Turns the bytes of a key source into keys: whole escape sequences and
// whole UTF-8 characters. Bytes that are no part of a key are dropped.
#pragma once

#include "key_source.h"

namespace catalogue {

struct KeyPress {
  enum class Kind {
    kChar,      // a printable character: bytes[0..len)
    kEnter,     // ends the answer with a line end
    kErase,     // Backspace, Left
    kRestore,   // Right
    kEnd,       // ends the answer without a line end: Tab, Esc, other keys
    kInputEnd,  // the source is gone, or (redirected) a Ctrl-Z byte
  };
  Kind kind = Kind::kEnd;
  unsigned char bytes[4] = {};
  int len = 0;
};

class KeyDecoder {
 public:
  enum class Mode {
    kTerminal,    // keys as a terminal sends them, with escape sequences
    kRedirected,  // plain bytes: CR, LF, CR LF, Tab and ESC end an answer
  };

  // The source must outlive the decoder; a decoder lives for the whole run,
  // so a byte it had to read ahead goes to the next answer.
  KeyDecoder(KeySource& source, Mode mode) : source_(source), mode_(mode) {}

  // The next key. After kInputEnd every later call gives kInputEnd too.
  KeyPress Next();

  // How long an ESC waits for a following byte before it is the Esc key,
  // and how long each later byte of a sequence or character is waited for.
  static constexpr int kEscapeWaitMs = 50;
  static constexpr int kSequenceWaitMs = 1000;
  // Parameter and intermediate bytes of a sequence that are looked at; any
  // more are read and dropped up to the final byte.
  static constexpr int kMaxSequenceBytes = 32;

 private:
  enum class Step { kKey, kSkip };

  KeySource::Got Pull(unsigned char* byte, int timeout_ms);
  void PushBack(unsigned char byte);
  Step Terminal(unsigned char byte, KeyPress* key);
  Step Redirected(unsigned char byte, KeyPress* key);
  Step Escape(KeyPress* key);
  Step Csi(KeyPress* key);
  Step Ss3(KeyPress* key);
  // Reads the rest of the character `lead` starts; false when it is not a
  // valid character or is a C1 control (its bytes are dropped, a byte that
  // did not fit is kept).
  bool Utf8(unsigned char lead, int timeout_ms, KeyPress* key);

  KeySource& source_;
  Mode mode_;
  bool ended_ = false;
  bool after_cr_ = false;  // redirected: the byte before was a CR
  unsigned char pushed_[4] = {};
  int pushed_len_ = 0;
};

}  // namespace catalogue
