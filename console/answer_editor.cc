/*
 * Edits one answer in memory while echoing each change. EditAnswer pulls keys from the decoder and
 * passes them to Apply, which moves whole UTF-8 characters between the held text and a stack of
 * erased ones. The field itself is untouched until the caller uses StoreInto.
 */
#include "answer_editor.h"

#include <cstring>

#include "utf8.h"

namespace catalogue {

AnswerEditor::AnswerEditor(std::size_t width, bool digits_only, bool quiet)
    : width_(width < kMaxWidth ? width : kMaxWidth),
      digits_only_(digits_only),
      quiet_(quiet) {}

bool AnswerEditor::Apply(const KeyPress& key, EchoSink& echo) {
  switch (key.kind) {
    case KeyPress::Kind::kChar: {
      const char* bytes = reinterpret_cast<const char*>(key.bytes);
      std::size_t len = static_cast<std::size_t>(key.len);
      bool digit = len == 1 && bytes[0] >= '0' && bytes[0] <= '9';
      // A character is stored whole or not at all: half of one would leave
      // the field holding bytes that are no text.
      if ((digits_only_ && !digit) || held_len_ + len > width_) {
        Bell(echo);
        return false;
      }
      std::memcpy(held_ + held_len_, bytes, len);
      held_len_ += len;
      // New text makes the erased characters stale. Clearing them also keeps held_len_ +
      // erased_len_ within width_, as erase and restore only move bytes across, so neither needs a
      // bounds check.
      erased_len_ = 0;
      Put(bytes, len, echo);
      return false;
    }
    case KeyPress::Kind::kErase: {
      if (held_len_ == 0) return false;
      std::size_t start = Utf8LastStart(held_, held_len_);
      std::size_t len = held_len_ - start;
      std::memcpy(erased_ + erased_len_, held_ + start, len);
      erased_len_ += len;
      held_len_ = start;
      // Shortening held_len_ leaves the bytes in place, so they can still be measured here.
      EraseEcho(held_ + start, len, echo);
      return false;
    }
    case KeyPress::Kind::kRestore: {
      if (erased_len_ == 0) return false;
      // Last erased, first restored: erasing "ab" stacks 'b' then 'a', and the first restore
      // brings back 'a'.
      std::size_t start = Utf8LastStart(erased_, erased_len_);
      std::size_t len = erased_len_ - start;
      std::memcpy(held_ + held_len_, erased_ + start, len);
      held_len_ += len;
      erased_len_ = start;
      Put(held_ + held_len_ - len, len, echo);
      return false;
    }
    case KeyPress::Kind::kEnter:
      if (!(digits_only_ && held_len_ == 0)) Put("\r\n", 2, echo);
      return true;
    case KeyPress::Kind::kEnd:
    case KeyPress::Kind::kInputEnd:
      return true;
  }
  return true;
}

void AnswerEditor::StoreInto(char* field) const {
  std::memcpy(field, held_, held_len_);
}

void AnswerEditor::Bell(EchoSink& echo) const { Put("\a", 1, echo); }

void AnswerEditor::Put(const char* bytes, std::size_t len,
                       EchoSink& echo) const {
  if (!quiet_) echo.Echo(bytes, len);
}

// One backspace-space-backspace per screen column the character took.
void AnswerEditor::EraseEcho(const char* bytes, std::size_t len,
                             EchoSink& echo) const {
  // Columns, not bytes: a three-byte character two columns wide gets the sequence twice, a
  // zero-width one not at all.
  int columns = Utf8Columns(reinterpret_cast<const unsigned char*>(bytes),
                            static_cast<int>(len));
  for (int i = 0; i < columns; ++i) Put("\b \b", 3, echo);
}

AnswerEnd EditAnswer(KeyDecoder& keys, AnswerEditor& editor, EchoSink& echo) {
  for (;;) {
    KeyPress key = keys.Next();
    // Caught before Apply, whose true result could not tell this from a finishing key. Characters
    // already held stay in the editor.
    if (key.kind == KeyPress::Kind::kInputEnd) return AnswerEnd::kInputEnd;
    if (editor.Apply(key, echo)) return AnswerEnd::kKey;
  }
}

}  // namespace catalogue
