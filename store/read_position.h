// The read position of an open catalogue, whatever its kind: the key of
// reference and where ReadNext goes on from, over the kind's cursor
// (read_cursor.h). The cursor streams the current order; a change parks
// it, and the next read seeks again from the item read last, so the order
// goes on as the catalogue holds the items then. Inside the store only.
#pragma once

#include <cstddef>

#include "file_status.h"
#include "keyed_file.h"
#include "read_cursor.h"
#include "record.h"

namespace catalogue {

class ReadPosition {
 public:
  explicit ReadPosition(ReadCursor& cursor) : cursor_(cursor) {}
  ReadPosition(const ReadPosition&) = delete;
  ReadPosition& operator=(const ReadPosition&) = delete;

  // As KeyedFile's calls of the same names, with the same statuses.
  FileStatus ReadNext(Listem& area);
  FileStatus Start(Key key, KeyedFile::Rel rel, std::size_t len,
                   const Listem& area);
  FileStatus StartLast(Key key);

  // Leaves no read pending on the cursor, before a change or the close.
  // The position itself stays where it was.
  void Park();

 private:
  // Before the first item in number order; pending on `last_`, which the
  // next read gives; after `last_`; or nowhere ("46").
  enum class State { kBeforeFirst, kPending, kAfterItem, kNone };

  // The status of `seek`, then the cursor's next item into `last_`.
  FileStatus Step(FileStatus seek);

  ReadCursor& cursor_;
  State state_ = State::kBeforeFirst;
  Key key_ = Key::kNumber;
  Listem last_{};
  // The cursor stands just after `last_` in the order of `key_`: the next
  // read steps on down it instead of seeking.
  bool streaming_ = false;
};

}  // namespace catalogue
