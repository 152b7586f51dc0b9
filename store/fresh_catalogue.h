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
// following a link, before it may be replaced. "00" when every byte was
// read from the file `seen`; *changed (and "00") when another file stands
// there now; "30" on a read error.
FileStatus ReadInFull(const char* path, const struct stat& seen,
                      bool* changed);

// Unlinks `path` when it is still the file `seen`. "00"; *changed when
// another file stands there now; "37" when this user may not remove it.
FileStatus RemoveReplaced(const char* path, const struct stat& seen,
                          bool* changed);

}  // namespace catalogue
