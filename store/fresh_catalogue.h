// How an open for output makes a new catalogue where there is none, or where
// a file stands that is not a catalogue: the new file is built whole,
// unnamed, beside the old place and linked in at once, so no program ever
// sees a 0-byte or half-made catalogue, and two such opens never undo each
// other's work.
#pragma once

#include <sys/stat.h>

#include "file_status.h"

namespace catalogue {

// Links a new, empty catalogue in at `path`, where no file is. "00";
// *taken when another file got there first (nothing done); "37" when the
// directory cannot be written; "24" when there is no room; else "30".
FileStatus PlaceFreshCatalogue(const char* path, bool* taken);

// Reads the regular file at `path` in full, without blocking and without
// following a link, and judges the bytes themselves: "00" with *catalogue
// when they hold a sound catalogue, so only a read error can have made the
// engine see otherwise. *changed (and "00") when another file stands there
// now; "30" on a read error, or when the file is too large to judge.
FileStatus JudgeInFull(const char* path, const struct stat& seen,
                       bool* changed, bool* catalogue);

// Unlinks `path` when it is still the file `seen`. "00"; *changed when
// another file stands there now; "37" when this user may not remove it.
FileStatus RemoveReplaced(const char* path, const struct stat& seen,
                          bool* changed);

}  // namespace catalogue
