#include "key_decoder.h"

#include "utf8.h"

namespace catalogue {
namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kCtrlZ = 0x1A;

KeyPress Simple(KeyPress::Kind kind) {
  KeyPress key;
  key.kind = kind;
  return key;
}

bool Printable(unsigned char byte) { return byte >= 0x20 && byte <= 0x7E; }

}  // namespace

KeyPress KeyDecoder::Next() {
  KeyPress key;
  for (;;) {
    unsigned char byte;
    if (Pull(&byte, -1) != KeySource::Got::kByte) return Simple(KeyPress::Kind::kInputEnd);
    Step step = mode_ == Mode::kTerminal ? Terminal(byte, &key)
                                         : Redirected(byte, &key);
    if (step == Step::kKey) {
      if (key.kind == KeyPress::Kind::kInputEnd) ended_ = true;
      return key;
    }
  }
}

// A signal only cuts the wait short: waiting again for the whole time keeps
// a sequence whole across a SIGCONT or a stop and resume.
KeySource::Got KeyDecoder::Pull(unsigned char* byte, int timeout_ms) {
  if (pushed_len_ > 0) {
    *byte = pushed_[--pushed_len_];
    return KeySource::Got::kByte;
  }
  if (ended_) return KeySource::Got::kEnd;
  for (;;) {
    KeySource::Got got = source_.Next(byte, timeout_ms);
    if (got == KeySource::Got::kInterrupted) continue;
    if (got == KeySource::Got::kEnd) ended_ = true;
    return got;
  }
}

void KeyDecoder::PushBack(unsigned char byte) {
  if (pushed_len_ < static_cast<int>(sizeof pushed_)) pushed_[pushed_len_++] = byte;
}

KeyDecoder::Step KeyDecoder::Terminal(unsigned char byte, KeyPress* key) {
  switch (byte) {
    case '\r':
    case '\n':
      *key = Simple(KeyPress::Kind::kEnter);
      return Step::kKey;
    case 0x7F:
    case 0x08:
      *key = Simple(KeyPress::Kind::kErase);
      return Step::kKey;
    case '\t':
      *key = Simple(KeyPress::Kind::kEnd);
      return Step::kKey;
    case kEsc:
      return Escape(key);
    default:
      break;
  }
  if (byte < 0x20) return Step::kSkip;
  return Utf8(byte, kSequenceWaitMs, key) ? Step::kKey : Step::kSkip;
}

// CR, LF and CR LF each end one answer: the LF of a CR LF is skipped, also
// when it comes in a later read or in the next answer's reading.
KeyDecoder::Step KeyDecoder::Redirected(unsigned char byte, KeyPress* key) {
  bool after_cr = after_cr_;
  after_cr_ = byte == '\r';
  switch (byte) {
    case '\n':
      if (after_cr) return Step::kSkip;
      *key = Simple(KeyPress::Kind::kEnter);
      return Step::kKey;
    case '\r':
      *key = Simple(KeyPress::Kind::kEnter);
      return Step::kKey;
    case '\t':
    case kEsc:
      *key = Simple(KeyPress::Kind::kEnd);
      return Step::kKey;
    case kCtrlZ:
      *key = Simple(KeyPress::Kind::kInputEnd);
      return Step::kKey;
    default:
      break;
  }
  if (byte < 0x20 || byte == 0x7F) return Step::kSkip;
  return Utf8(byte, -1, key) ? Step::kKey : Step::kSkip;
}

// An ESC alone is the Esc key; with a byte close behind it, it is Alt with
// that key, or the start of a sequence that is read whole.
KeyDecoder::Step KeyDecoder::Escape(KeyPress* key) {
  *key = Simple(KeyPress::Kind::kEnd);
  unsigned char byte;
  switch (Pull(&byte, kEscapeWaitMs)) {
    case KeySource::Got::kByte:
      break;
    case KeySource::Got::kEnd:
      *key = Simple(KeyPress::Kind::kInputEnd);
      return Step::kKey;
    default:
      return Step::kKey;  // Esc
  }
  if (byte == '[') return Csi(key);
  if (byte == 'O') return Ss3(key);
  if (byte == kEsc) {
    PushBack(byte);  // begins the next key
    return Step::kKey;
  }
  KeyPress alt;
  if (byte >= 0x80) Utf8(byte, kSequenceWaitMs, &alt);  // Alt with a character
  return Step::kKey;
}

// CSI: parameter bytes 0x30-0x3F and intermediate bytes 0x20-0x2F up to a
// final byte 0x40-0x7E. Two keyboards need more: the console's F1 is
// ESC [ [ A (one byte after a second '['), and rxvt ends its shifted keys
// with '$', an intermediate byte anywhere else.
KeyDecoder::Step KeyDecoder::Csi(KeyPress* key) {
  *key = Simple(KeyPress::Kind::kEnd);
  char params[kMaxSequenceBytes];
  int count = 0;
  bool intermediate = false;
  for (;;) {
    unsigned char byte;
    KeySource::Got got = Pull(&byte, kSequenceWaitMs);
    if (got == KeySource::Got::kEnd) *key = Simple(KeyPress::Kind::kInputEnd);
    if (got != KeySource::Got::kByte) return Step::kKey;
    if (!Printable(byte)) {
      PushBack(byte);  // no part of the sequence: the next key
      return Step::kKey;
    }
    if (count == 0 && !intermediate && byte == '[') {
      got = Pull(&byte, kSequenceWaitMs);
      if (got == KeySource::Got::kEnd) *key = Simple(KeyPress::Kind::kInputEnd);
      if (got == KeySource::Got::kByte && !Printable(byte)) PushBack(byte);
      return Step::kKey;
    }
    if (byte == '$' || byte >= 0x40) {
      if (intermediate) return Step::kKey;
      if (count == 0 && byte == 'D') *key = Simple(KeyPress::Kind::kErase);
      if (count == 0 && byte == 'C') *key = Simple(KeyPress::Kind::kRestore);
      bool paste = byte == '~' && count == 3 && params[0] == '2' &&
                   params[1] == '0' && (params[2] == '0' || params[2] == '1');
      return paste ? Step::kSkip : Step::kKey;
    }
    // Past the cap the bytes are still the sequence's: read up to its
    // final byte, keeping none of them.
    if (byte >= 0x30) {
      if (count < kMaxSequenceBytes) params[count] = static_cast<char>(byte);
    } else {
      intermediate = true;
    }
    if (count < kMaxSequenceBytes) ++count;
  }
}

// SS3: ESC O, optional parameter bytes, one final byte.
KeyDecoder::Step KeyDecoder::Ss3(KeyPress* key) {
  *key = Simple(KeyPress::Kind::kEnd);
  for (int count = 0;; ++count) {
    unsigned char byte;
    KeySource::Got got = Pull(&byte, kSequenceWaitMs);
    if (got == KeySource::Got::kEnd) *key = Simple(KeyPress::Kind::kInputEnd);
    if (got != KeySource::Got::kByte) return Step::kKey;
    if (!Printable(byte)) {
      PushBack(byte);
      return Step::kKey;
    }
    if (byte >= 0x30 && byte <= 0x3F) {
      if (count == kMaxSequenceBytes) --count;  // stays counted as long
      continue;
    }
    if (count == 0 && byte == 'D') *key = Simple(KeyPress::Kind::kErase);
    if (count == 0 && byte == 'C') *key = Simple(KeyPress::Kind::kRestore);
    if (count == 0 && byte == 'M') *key = Simple(KeyPress::Kind::kEnter);
    return Step::kKey;
  }
}

// The C1 controls (U+0080-U+009F, C2 80 to C2 9F) are whole characters but
// no text: dropped like the other control keys, so no CSI is ever stored.
bool KeyDecoder::Utf8(unsigned char lead, int timeout_ms, KeyPress* key) {
  int len = Utf8Length(lead);
  if (len == 0) return false;  // a stray continuation byte, 0x9B among them
  key->kind = KeyPress::Kind::kChar;
  key->bytes[0] = lead;
  key->len = len;
  for (int have = 1; have < len; ++have) {
    unsigned char byte;
    if (Pull(&byte, timeout_ms) != KeySource::Got::kByte) return false;
    if (!Utf8Follows(key->bytes, have, byte)) {
      PushBack(byte);  // a stray lead byte must not swallow the key after it
      return false;
    }
    key->bytes[have] = byte;
  }
  return !(lead == 0xC2 && key->bytes[1] <= 0x9F);
}

}  // namespace catalogue
