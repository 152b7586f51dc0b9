#include "read_position.h"

#include <cstring>

#include "key_bounds.h"

namespace catalogue {

void ReadPosition::Park() {
  cursor_.Park();
  streaming_ = false;
}

FileStatus ReadPosition::Step(FileStatus seek) {
  streaming_ = seek.Ok();
  if (!streaming_) return seek;
  FileStatus status = cursor_.Next(last_);
  streaming_ = status.Ok();  // else the cursor is parked
  return status;
}

FileStatus ReadPosition::ReadNext(Listem& area) {
  FileStatus status = kSuccess;
  switch (state_) {
    case State::kNone:
      return kNoReadPosition;
    case State::kBeforeFirst: {
      static const unsigned char kNoBytes[1] = {};
      key_ = Key::kNumber;
      status = Step(cursor_.SeekFrom(key_, kNoBytes, 0));
      break;
    }
    case State::kPending:
      // A Start has the cursor on `last_` already; after a change or a
      // StartLast the order goes on from that item, or the one after it.
      if (!streaming_) status = Step(cursor_.SeekAt(key_, last_));
      break;
    case State::kAfterItem:
      status = Step(streaming_ ? kSuccess : cursor_.SeekAfter(key_, last_));
      break;
  }
  if (!status.Ok()) {
    state_ = State::kNone;
    return status;
  }
  area = last_;
  state_ = State::kAfterItem;
  return kSuccess;
}

FileStatus ReadPosition::Start(Key key, KeyedFile::Rel rel, std::size_t len,
                               const Listem& area) {
  Park();
  state_ = State::kNone;
  key_ = key;
  const KeyDeclaration& k = Declaration(key_);
  if (len > k.length) len = k.length;
  unsigned char bound[32];
  if (!StartBound(rel, FieldOf(area, key_), len, bound)) return kNotFound;

  FileStatus status = Step(cursor_.SeekFrom(key_, bound, len));
  if (status.AtEnd()) return kNotFound;
  if (!status.Ok()) return status;
  if (rel == KeyedFile::Rel::kEqual &&
      std::memcmp(FieldOf(last_, key_), FieldOf(area, key_), len) != 0) {
    Park();
    return kNotFound;
  }
  state_ = State::kPending;
  return kSuccess;
}

FileStatus ReadPosition::StartLast(Key key) {
  Park();
  state_ = State::kNone;
  key_ = key;
  FileStatus status = Step(cursor_.SeekLast(key_));
  // The next read seeks forward from this item, not on down this cursor.
  Park();
  if (status.AtEnd()) return kNotFound;
  if (!status.Ok()) return status;
  state_ = State::kPending;
  return kSuccess;
}

}  // namespace catalogue
