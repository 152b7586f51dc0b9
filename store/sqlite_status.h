// Engine results and system errors become file statuses here.
#pragma once

#include "file_status.h"

namespace catalogue {

enum class Phase { kOpen, kOperation };

// Maps an SQLite result (extended codes on) and the system errno behind it.
// At the open, damage and a read-only file mean "39" and "37"; later they
// are input/output failures ("30").
FileStatus StatusFromSqlite(int rc, int system_errno, Phase phase);

// Maps a failed system call of the store's own (a look at the file, the
// making of a new one): no room "24", a missing file "35", no permission or
// a read-only file system "37", anything else "30".
FileStatus StatusFromErrno(int err);

}  // namespace catalogue
