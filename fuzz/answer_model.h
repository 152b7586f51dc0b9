// The console's rules for reading answers restated from its description,
// for comparison with the real reading of scripted keys: redirected input,
// and terminal keys where every ESC begins a key the description names
// (whole CSI and SS3 sequences of parameter bytes and a final byte, an Esc
// that nothing follows in time, Alt with a printable key).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "answer_editor.h"
#include "key_source.h"
#include "scripted_keys.h"

namespace catalogue_fuzz {

using harness::Beat;
using harness::BytesScript;
using harness::StringEcho;

// What a whole escape sequence is, for the model.
enum KeyOf { kEraseKey, kRestoreKey, kEnterKey, kEndKey, kNoKey };

// The terminal script for the model: every escape sequence replaced by one
// kKey beat. False when an ESC begins something the model does not restate
// (then only the invariants hold).
bool TerminalModelScript(const std::vector<Beat>& beats,
                         std::vector<Beat>* model);

// For the key sources of the fuzz targets: a reader that waits without end
// ends the fuzzing.
[[noreturn]] void DecoderWaitsWithoutEnd();

// Reads answers one after another from one script, as the console does.
class ModelReader {
 public:
  ModelReader(std::vector<Beat> beats, bool redirected)
      : source_(std::move(beats), DecoderWaitsWithoutEnd),
        redirected_(redirected) {}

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

  harness::ScriptedKeys source_;
  bool redirected_;
  bool gone_ = false;
  bool input_ended_ = false;
  bool after_cr_ = false;  // redirected: the byte before was a CR
  std::vector<Pulled> pushed_;
};

}  // namespace catalogue_fuzz
