// Copies every item of one catalogue into another that holds none, byte
// for byte, in number order.
#pragma once

#include <string>

#include "file_status.h"

namespace catalogue {

struct CopyResult {
  enum What {
    kCopied,        // every item is in the target
    kSourceFailed,  // the source could not be opened or read: nothing made
    kTargetHolds,   // the target holds items: nothing changed
    kTargetFailed,  // the target could not be opened: nothing changed
    kCopyStopped,   // a read or a write failed: the target is as it was
  };
  What what;
  FileStatus status;  // of the failed call
  long items;         // items copied, as a listing shows them: the seed
                      // item is not counted
  std::string reason;  // the server's own words, when it gave some
};

// `from` and `to` are places as TUNEZ_CATALOGUE takes them: a file's path
// or a postgresql:// URI. A target that holds only the seed item that
// TINIT stores, or no catalogue at all, holds no items; it is made or
// taken, and its seed replaced by the source's. Both are held from start to
// end: the source shared with readers, the target alone. The copy is one
// transaction on the target: whole, or nothing of it there, whenever and
// however it stops. A target that is not there is made with the copy, and
// nobody sees it before it is whole; when another program makes one there
// meanwhile, the copy goes to that one as to any target (so of two copies
// to one new place, the second finds the first's items and copies nothing).
CopyResult CopyCatalogue(const char* from, const char* to);

}  // namespace catalogue
