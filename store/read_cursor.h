// What a kind gives the read position (read_position.h): a cursor over one
// key order of its items. A seek places it before an item of the order of
// `key`; Next then copies the items from there on into the caller's area,
// one a call, until "10". Each answers "00" or the status of a failure.
// A seek or Next that gives no item leaves the cursor parked: it holds
// nothing, and only a seek follows. Inside the store only.
#pragma once

#include <cstddef>

#include "file_status.h"
#include "record.h"

namespace catalogue {

class ReadCursor {
 public:
  // Before the first item whose `key` field is not less than the `len`
  // bytes at `bound` (never null; len 0 is before the first item).
  virtual FileStatus SeekFrom(Key key, const unsigned char* bound,
                              std::size_t len) = 0;
  // Before `item` in the order of `key` (its key field, then its number),
  // or before the item that follows where it would stand.
  virtual FileStatus SeekAt(Key key, const Listem& item) = 0;
  // Before the first item after where `item` stands or would stand.
  virtual FileStatus SeekAfter(Key key, const Listem& item) = 0;
  // Before the last item of the order: Next gives it, then "10".
  virtual FileStatus SeekLast(Key key) = 0;
  // The next item into `item`: "00", "10" at the end of the order, or the
  // status of a failure.
  virtual FileStatus Next(Listem& item) = 0;
  // Lets go of what it holds: no read under way on the engine, no page
  // kept or on its way. A change comes next, or the position moved.
  virtual void Park() = 0;

 protected:
  ~ReadCursor() = default;
};

}  // namespace catalogue
