// The file kind's own codes as statuses: what the look at the place and the
// reading of a file to be replaced found, and the engine's results.
#pragma once

#include "file/file_fresh.h"
#include "file/file_open_checks.h"
#include "file_status.h"
#include "status_mapping.h"

namespace catalogue {

// What the look at the place found, for an open with `access`.
FileStatus StatusOfPlace(const PlaceFinding& finding, Access access);

// What the reading in full of a file that an open for output would replace
// found: "00" when it may be replaced, or another file now stands there.
FileStatus StatusOfJudgement(const Judgement& judgement);

// An engine result (extended codes on) and the system errno behind it, met
// at `phase` on the file at `path`.
//   kConnect    the engine opening the file: the system's reason when it
//               gave one ("35", "37", "24"), else as kOpen.
//   kOpen       damage and a read-only file mean "39" and "37".
//   kOperation  they are input/output failures ("30"); a new item whose
//               number exists is "22", a bare write error at the file-size
//               limit "24".
// A side file the engine met and refused makes any failure "39".
FileStatus StatusOfSqlite(int rc, int system_errno, Phase phase,
                          const char* path);

}  // namespace catalogue
