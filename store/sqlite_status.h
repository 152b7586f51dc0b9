// Engine results become file statuses in one place.
#pragma once

#include "file_status.h"

namespace catalogue {

enum class Phase { kOpen, kOperation };

// Maps an SQLite result (extended codes on) and the system errno behind it.
// At the open, damage and a read-only file mean "39" and "37"; later they
// are input/output failures ("30").
FileStatus StatusFromSqlite(int rc, int system_errno, Phase phase);

}  // namespace catalogue
