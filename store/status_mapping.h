// Every status the store gives, and when. The store's checks and each kind
// of catalogue report what they found (a look at the place, a failed system
// call, the engine's result); the calls here alone turn that into a status.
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
// declaration that is not a catalogue's, "61" another connection holds the
// catalogue, "24" the server's disk is full, "30" the server cannot be
// reached or the connection is lost, and anything else.
#pragma once

#include "file_status.h"
#include "file/file_fresh.h"
#include "keyed_file.h"
#include "file/file_open_checks.h"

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
FileStatus StatusOf(Finding finding);

// What the look at the place found, for an open with `access`.
FileStatus StatusOf(const PlaceFinding& finding, Access access);

// What the reading in full of a file that an open for output would replace
// found: "00" when it may be replaced, or another file now stands there.
FileStatus StatusOf(const Judgement& judgement);

// A system call of the store's own that failed with `err` (0: it did not
// fail), and what it was doing.
enum class Doing {
  kMaking,     // a new catalogue where none was; EEXIST: another's is there
  kReplacing,  // the removal of a file that is not a catalogue
};
FileStatus StatusOfSystemError(int err, Doing doing);

// The SQLite file: an engine result (extended codes on) and the system
// errno behind it, met at `phase` on the file at `path`.
//   kConnect    the engine opening the file: the system's reason when it
//               gave one ("35", "37", "24"), else as kOpen.
//   kOpen       damage and a read-only file mean "39" and "37".
//   kOperation  they are input/output failures ("30"); a new item whose
//               number exists is "22", a bare write error at the file-size
//               limit "24".
// A side file the engine met and refused makes any failure "39".
enum class Phase { kConnect, kOpen, kOperation };
FileStatus StatusOfSqlite(int rc, int system_errno, Phase phase,
                          const char* path);

// A failed statement on a server: its SQLSTATE (null when no answer came)
// and whether the connection is gone since. At the open a missing table
// means no catalogue ("35"); later it is a failure like any other.
FileStatus StatusFromServer(const char* sqlstate, bool connection_lost,
                            Phase phase);

// A connection the server refused, from the client library's words (it
// gives no SQLSTATE for a login) and whether a password was wanted.
FileStatus StatusOfLogin(const char* message, bool needs_password);

// Whether the handle, open or not and in `mode`, allows `call`: "00", or
// "41", "42", "47", "48", "49".
enum class Call { kOpen, kClose, kRead, kWrite, kUpdate };
FileStatus StatusOfCall(Call call, bool open, KeyedFile::Mode mode);

}  // namespace catalogue
