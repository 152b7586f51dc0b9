// Every status the store gives, and when. The store's checks and each kind
// of catalogue report what they found (a look at the place, a failed system
// call, the engine's result); the calls here, and each kind's own mapping of
// its engine's codes (file/file_status.h, server/server_status.h), alone
// turn that into a status.
// Only what a call finds in the items themselves ("02", "10", "23", "46") is
// given where it is found, by the kind that holds them.
//
//   "00" the call did what it was asked.
//   "02" a write or rewrite stored an item whose title or package another
//        item holds too.
//   "10" no next item in the current order.
//   "22" a write of a number that is already stored.
//   "23" no item with that number (rewrite, delete), or no item where a
//        start asked (start, start at the last).
//   "24" no room: a full disk, a quota, the file-size limit.
//   "30" any other input or output failure; damage met after the open;
//        memory run out; more handles open than the store keeps.
//   "35" an open for input or input-output finds no file.
//   "37" the open finds a file or directory it must read or write that it
//        may not; an open for output finds what it may not replace.
//   "39" the open finds what is not a catalogue (not a regular file, a link
//        loop, not the engine's format, damaged, another layout), or a side
//        file beside it that is not to be trusted.
//   "41" an open of a handle that is open; "42" a close of one that is not.
//   "46" a read after "10" or after a start that failed.
//   "47", "48", "49" a read, a write, a rewrite or delete that the handle's
//        mode (or a closed handle) does not allow.
//   "61" the lock the open needs could not be had within one second, or
//        the place kept changing under the open.
//
// On a server the same statuses mean: "35" no catalogue in the schema (or
// no such database, or no schema to make one in), "37" the role may not do
// what the open needs or the login was refused, "39" a listem or
// declaration that is not a catalogue's, "61" a statement waited more than
// about a second for an item another session is changing, "24" the
// server's disk is full, "30" the server cannot be
// reached, the connection is lost with a statement in flight, or an answer
// took more than about ten seconds (a commit waiting for a standby), and
// anything else.
#pragma once

#include "file_status.h"
#include "keyed_file.h"

namespace catalogue {

// The facts of the open and the handle that each have one status.
enum class Finding {
  kNotCatalogue,        // "39": another layout, or no catalogue's id
  kSideFileUntrusted,   // "39"
  kEngineReadOnly,      // "37": the engine may only read the file
  kNotReplaceable,      // "37": a link, or a file with another link
  kDamagedField,        // "30": a stored field not of its width
  kTooManyOpen,         // "30"
  kOutOfMemory,         // "30"
  kLockNotHad,          // "61": also a place that kept changing
  kNoCatalogueThere,    // "35": no catalogue (or schema) on the server
  kRoleMayNotChange,    // "37": the role or session may only read
};
FileStatus StatusOfFinding(Finding finding);

// A system call of the store's own that failed with `err`, and what it was
// doing. For making and replacing, 0 means it did not fail: "00".
enum class Doing {
  kReaching,   // the place itself: no room "24", missing "35", no right "37"
  kLooking,    // a look at the place: never "35" or "24"
  kMaking,     // a new catalogue where none was; EEXIST: another's is there
  kReplacing,  // the removal of a file that is not a catalogue
};
FileStatus StatusOfSystemError(int err, Doing doing);

// Where in a call a kind's engine failed: making the connection, the rest
// of the open (where damage and missing rights are the open's own
// statuses), or an operation on an open catalogue.
enum class Phase { kConnect, kOpen, kOperation };

// Whether the handle, open or not and in `mode`, allows `call`: "00", or
// "41", "42", "47", "48", "49".
enum class Call { kOpen, kClose, kRead, kWrite, kUpdate };
FileStatus StatusOfCall(Call call, bool open, KeyedFile::Mode mode);

}  // namespace catalogue
