// A scripted key source in virtual time, and the console's rules for
// reading answers restated from its description, for comparison with the
// real reading: redirected input, and terminal keys where every ESC begins
// a key the description names (whole CSI and SS3 sequences of parameter
// bytes and a final byte, an Esc that nothing follows in time, Alt with a
// printable key).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "answer_editor.h"
#include "key_source.h"

namespace catalogue_fuzz {

struct Beat {
  // kKey stands for a whole escape sequence, in the model's script only:
  // `ms` holds its KeyOf value.
  enum class Kind { kByte, kPause, kSignal, kKey };
  Kind kind;
  unsigned char byte;
  int ms;
};

// What a whole escape sequence is, for the model.
enum KeyOf { kEraseKey, kRestoreKey, kEnterKey, kEndKey, kNoKey };

// The terminal script for the model: every escape sequence replaced by one
// kKey beat. False when an ESC begins something the model does not restate
// (then only the invariants hold).
bool TerminalModelScript(const std::vector<Beat>& beats,
                         std::vector<Beat>* model);

// Each byte a beat of its own.
std::vector<Beat> BytesScript(const std::string& bytes);

// Plays beats in virtual time. A wait of T ms gets the next byte when the
// pauses before it add up to at most T; else it times out after T, and
// what is left of the pause is waited first next time. After the beats the
// source is gone.
class ScriptSource final : public catalogue::KeySource {
 public:
  explicit ScriptSource(std::vector<Beat> beats) : beats_(std::move(beats)) {}

  Got Next(unsigned char* byte, int timeout_ms) override;

  std::size_t calls() const { return calls_; }
  std::size_t calls_after_end() const { return calls_after_end_; }
  std::size_t timeouts() const { return timeouts_; }
  // After a byte: the KeyOf of the kKey beat that gave it (as ESC), or -1.
  int last_key() const { return last_key_; }

 private:
  std::vector<Beat> beats_;
  int last_key_ = -1;
  std::size_t next_ = 0;
  bool ended_ = false;
  std::size_t calls_ = 0, calls_after_end_ = 0, timeouts_ = 0;
};

class StringEcho final : public catalogue::EchoSink {
 public:
  void Echo(const char* bytes, std::size_t len) override {
    text.append(bytes, len);
  }
  std::string text;
};

// Reads answers one after another from one script, as the console does.
class ModelReader {
 public:
  ModelReader(std::vector<Beat> beats, bool redirected)
      : source_(std::move(beats)), redirected_(redirected) {}

  struct Answer {
    std::string stored;  // the characters held at the end
    // The echo, with each erase as "\x01" followed by the bytes of the
    // character erased: its screen columns are not restated here.
    std::string echo;
    catalogue::AnswerEnd end = catalogue::AnswerEnd::kKey;
  };

  Answer Read(std::size_t width, bool digits);

  // Reads an answer into the first bytes of `field`, as the programs do.
  void ReadInto(std::string* field, bool digits = false) {
    Answer answer = Read(field->size(), digits);
    field->replace(0, answer.stored.size(), answer.stored);
  }

 private:
  struct ModelKey {
    enum Kind { kChar, kErase, kRestore, kEnter, kEnd, kInputEnd } kind;
    std::string bytes;
  };

  struct Pulled {
    unsigned char byte;
    int key;  // KeyOf, or -1 for a plain byte
  };
  catalogue::KeySource::Got Pull(Pulled* got, int timeout_ms);
  ModelKey NextKey();
  bool Character(std::string* c);

  ScriptSource source_;
  bool redirected_;
  bool gone_ = false;
  bool input_ended_ = false;
  bool after_cr_ = false;  // redirected: the byte before was a CR
  std::vector<Pulled> pushed_;
};

}  // namespace catalogue_fuzz
