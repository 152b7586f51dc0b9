#include "answer_model.h"

#include "fuzz_check.h"

namespace catalogue_fuzz {

using catalogue::AnswerEnd;
using catalogue::KeySource;

void DecoderWaitsWithoutEnd() { Fail("the decoder waits without end"); }

// ESC [ or ESC O, parameter bytes 0x30-0x3F (at most 32), a final byte
// 0x40-0x7E: Left (ESC [ D, ESC O D) erases, Right (ESC [ C, ESC O C)
// restores, ESC O M is Enter, the paste markers ESC [ 200 ~ and
// ESC [ 201 ~ are no key, every other sequence ends the answer; no pause
// or signal inside. An ESC followed by more than 50 ms of pause is Esc,
// and one followed at once by a printable byte other than [ and O is Alt
// with that key; both end the answer.
bool TerminalModelScript(const std::vector<Beat>& beats,
                         std::vector<Beat>* model) {
  auto byte_at = [&](std::size_t i) -> int {
    return i < beats.size() && beats[i].kind == Beat::Kind::kByte
               ? beats[i].byte
               : -1;
  };
  model->clear();
  for (std::size_t i = 0; i < beats.size(); ++i) {
    if (byte_at(i) != 0x1B) {
      model->push_back(beats[i]);
      continue;
    }
    int next = byte_at(i + 1);
    if (next == '[' || next == 'O') {
      std::string params;
      std::size_t j = i + 2;
      while (byte_at(j) >= 0x30 && byte_at(j) <= 0x3F && params.size() < 32)
        params += static_cast<char>(byte_at(j++));
      int final_byte = byte_at(j);
      if (final_byte < 0x40 || final_byte > 0x7E) return false;
      if (next == '[' && params.empty() && final_byte == '[') return false;
      int key = kEndKey;
      if (params.empty() && final_byte == 'D') key = kEraseKey;
      if (params.empty() && final_byte == 'C') key = kRestoreKey;
      if (next == 'O' && params.empty() && final_byte == 'M') key = kEnterKey;
      if (next == '[' && (params == "200" || params == "201") &&
          final_byte == '~')
        key = kNoKey;
      model->push_back({Beat::Kind::kKey, 0x1B, key});
      i = j;
      continue;
    }
    if (next >= 0x20 && next <= 0x7E) {  // Alt with a printable key
      model->push_back({Beat::Kind::kKey, 0x1B, kEndKey});
      ++i;
      continue;
    }
    int paused = 0;
    for (std::size_t j = i + 1;
         j < beats.size() && beats[j].kind == Beat::Kind::kPause; ++j)
      paused += beats[j].ms;
    if (paused <= 50) return false;
    model->push_back({Beat::Kind::kKey, 0x1B, kEndKey});  // Esc
  }
  return true;
}

ModelReader::Answer ModelReader::Read(std::size_t width, bool digits) {
  Answer answer;
  std::vector<std::string> held, erased;
  for (;;) {
    ModelKey key = NextKey();
    switch (key.kind) {
      case ModelKey::kChar: {
        std::size_t used = 0;
        for (const std::string& c : held) used += c.size();
        bool digit =
            key.bytes.size() == 1 && key.bytes[0] >= '0' && key.bytes[0] <= '9';
        if ((digits && !digit) || used + key.bytes.size() > width) {
          if (!redirected_) answer.echo += '\a';
          break;
        }
        held.push_back(key.bytes);
        erased.clear();  // a character stored forgets the erased ones
        if (!redirected_) answer.echo += key.bytes;
        break;
      }
      case ModelKey::kErase:
        if (held.empty()) break;
        if (!redirected_) answer.echo += "\x01" + held.back();
        erased.push_back(held.back());
        held.pop_back();
        break;
      case ModelKey::kRestore:
        if (erased.empty()) break;
        held.push_back(erased.back());
        if (!redirected_) answer.echo += erased.back();
        erased.pop_back();
        break;
      case ModelKey::kEnter:
        if (!redirected_ && !(digits && held.empty())) answer.echo += "\r\n";
        for (const std::string& c : held) answer.stored += c;
        return answer;
      case ModelKey::kEnd:
      case ModelKey::kInputEnd:
        for (const std::string& c : held) answer.stored += c;
        if (key.kind == ModelKey::kInputEnd) answer.end = AnswerEnd::kInputEnd;
        return answer;
    }
  }
}

KeySource::Got ModelReader::Pull(Pulled* pulled, int timeout_ms) {
  if (!pushed_.empty()) {
    *pulled = pushed_.back();
    pushed_.pop_back();
    return KeySource::Got::kByte;
  }
  if (gone_) return KeySource::Got::kEnd;
  for (;;) {
    KeySource::Got got = source_.Next(&pulled->byte, timeout_ms);
    if (got == KeySource::Got::kInterrupted) continue;  // waits again
    if (got == KeySource::Got::kEnd) gone_ = true;
    pulled->key = source_.last_key();
    return got;
  }
}

// Redirected: CR and LF are Enter, but a LF right after a CR is skipped;
// Tab and ESC end the answer, Ctrl-Z ends the input, other control bytes
// and DEL are skipped. Terminal: CR and LF are Enter, DEL and BS erase, Tab
// ends the answer, other control bytes are skipped. Everything else is a
// character when its bytes are whole UTF-8 and it is no C1 control.
ModelReader::ModelKey ModelReader::NextKey() {
  if (input_ended_) return {ModelKey::kInputEnd, {}};
  for (;;) {
    Pulled pulled;
    if (Pull(&pulled, -1) != KeySource::Got::kByte) {
      input_ended_ = true;
      return {ModelKey::kInputEnd, {}};
    }
    unsigned char b = pulled.byte;
    if (pulled.key >= 0) {
      switch (pulled.key) {
        case kEraseKey: return {ModelKey::kErase, {}};
        case kRestoreKey: return {ModelKey::kRestore, {}};
        case kEnterKey: return {ModelKey::kEnter, {}};
        case kEndKey: return {ModelKey::kEnd, {}};
        default: continue;  // a paste marker: no key
      }
    }
    if (redirected_) {
      bool after_cr = after_cr_;
      after_cr_ = b == '\r';
      if (b == '\r' || (b == '\n' && !after_cr)) return {ModelKey::kEnter, {}};
      if (b == '\n') continue;
      if (b == '\t' || b == 0x1B) return {ModelKey::kEnd, {}};
      if (b == 0x1A) {
        input_ended_ = true;
        return {ModelKey::kInputEnd, {}};
      }
      if (b < 0x20 || b == 0x7F) continue;
    } else {
      if (b == '\r' || b == '\n') return {ModelKey::kEnter, {}};
      if (b == 0x7F || b == 0x08) return {ModelKey::kErase, {}};
      if (b == '\t') return {ModelKey::kEnd, {}};
      if (b < 0x20) continue;
    }
    std::string c(1, static_cast<char>(b));
    if (Character(&c)) return {ModelKey::kChar, c};
  }
}

// Completes the character begun in *c; false when the bytes that follow do
// not complete it (a byte that breaks it is read again as a key). At the
// terminal each further byte is waited for at most a second.
bool ModelReader::Character(std::string* c) {
  constexpr int kCharacterWaitMs = 1000;
  unsigned char lead = static_cast<unsigned char>((*c)[0]);
  std::size_t len = lead < 0x80   ? 1
                    : lead < 0xC2 ? 0
                    : lead < 0xE0 ? 2
                    : lead < 0xF0 ? 3
                    : lead < 0xF5 ? 4
                                  : 0;
  if (len == 0) return false;
  while (c->size() < len) {
    Pulled pulled;
    if (Pull(&pulled, redirected_ ? -1 : kCharacterWaitMs) !=
        KeySource::Got::kByte)
      return false;
    if (pulled.key >= 0) {  // a sequence breaks the character
      pushed_.push_back(pulled);
      return false;
    }
    unsigned char b = pulled.byte;
    // b may follow when the character with it, completed by continuation
    // bytes, is whole.
    std::string trial =
        *c + static_cast<char>(b) + std::string(len - c->size() - 1, '\x80');
    if (Utf8CharAt(trial, 0) != len) {
      pushed_.push_back(pulled);
      return false;
    }
    *c += static_cast<char>(b);
  }
  bool c1 = lead == 0xC2 && static_cast<unsigned char>((*c)[1]) < 0xA0;
  return !c1;
}

}  // namespace catalogue_fuzz
