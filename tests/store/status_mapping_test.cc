// The store's one status mapping, in process: what each fact the store's
// checks and the SQLite file report becomes, in one table.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <string>

#include "file/file_status.h"
#include "server/server_status.h"
#include "status_mapping.h"

namespace catalogue {
namespace {

// One row of the table. It holds the mapping's answer rather than its input, so calls with quite
// different arguments (an engine code, an errno with a phase, a finding, a handle's state) can
// share one array and one comparison. A row needs its three members: a left-out want would be a
// null pointer, which cannot be compared with a std::string.
struct Case {
  // Printed when the row fails. The comparison sits on one source line for the whole table, so
  // this text is what tells the reader which row was wrong.
  const char* fact;
  // Filled in while the array is being built, so every mapping call has already run before the
  // first row is compared.
  FileStatus got;
  // The two status characters, as text: a leading zero counts, and "00" is success.
  const char* want;
};

// Takes exactly two characters by length, so the status needs no terminating null. The std::string
// also makes the comparison one of contents and lets a failure print readable text.
std::string Shown(FileStatus s) { return std::string(s.c, 2); }

using Mode = KeyedFile::Mode;
// While the engine opens the file, the errno decides what SQLITE_CANTOPEN means: ENOENT gives
// "35", EACCES "37", ENOSPC "24", and 0, no reason known, falls to "30".
constexpr Phase kConnect = Phase::kConnect;
// During the open, a fault in the file counts against the file itself: SQLITE_NOTADB gives "39"
// here but "30" under kOperation, and a read-only result gives "37" rather than "30".
constexpr Phase kOpen = Phase::kOpen;
// Once the file is in use, damage and read-only results become the general "30". Busy, full and a
// taken number keep statuses of their own.
constexpr Phase kOperation = Phase::kOperation;

FileStatus Sqlite(int rc, int err, Phase phase) {
  return StatusOfSqlite(rc, err, phase, "tunez.dat");
}
FileStatus Place(PlaceFinding::What what, int err, Access access) {
  return StatusOfPlace(PlaceFinding{what, err}, access);
}
FileStatus Judged(Judgement::What what, int err = 0) {
  return StatusOfJudgement(Judgement{what, err});
}

TEST(StatusMapping, EveryFactHasItsStatus) {
  const Case cases[] = {
      // The engine's results, at the open and later.
      {"engine ok", Sqlite(SQLITE_OK, 0, kOperation), "00"},
      {"engine row", Sqlite(SQLITE_ROW, 0, kOpen), "00"},
      {"engine done", Sqlite(SQLITE_DONE, 0, kOperation), "00"},
      {"busy", Sqlite(SQLITE_BUSY, 0, kOpen), "61"},
      {"locked", Sqlite(SQLITE_LOCKED_SHAREDCACHE, 0, kOperation), "61"},
      {"full", Sqlite(SQLITE_FULL, 0, kOperation), "24"},
      {"write error, no space", Sqlite(SQLITE_IOERR_WRITE, ENOSPC, kOperation), "24"},
      {"write error, file too big", Sqlite(SQLITE_IOERR_WRITE, EFBIG, kOperation), "24"},
      {"sync error, quota", Sqlite(SQLITE_IOERR_FSYNC, EDQUOT, kOpen), "24"},
      {"read error", Sqlite(SQLITE_IOERR_READ, EIO, kOperation), "30"},
      {"not a database at the open", Sqlite(SQLITE_NOTADB, 0, kOpen), "39"},
      {"not a database later", Sqlite(SQLITE_NOTADB, 0, kOperation), "30"},
      {"damage at the open", Sqlite(SQLITE_CORRUPT_INDEX, 0, kOpen), "39"},
      {"damage later", Sqlite(SQLITE_CORRUPT, 0, kOperation), "30"},
      {"schema changed at the open", Sqlite(SQLITE_SCHEMA, 0, kOpen), "39"},
      {"read-only at the open", Sqlite(SQLITE_READONLY_DIRECTORY, 0, kOpen), "37"},
      {"read-only later", Sqlite(SQLITE_READONLY, 0, kOperation), "30"},
      {"no permission at the open", Sqlite(SQLITE_PERM, 0, kOpen), "37"},
      {"number taken", Sqlite(SQLITE_CONSTRAINT_PRIMARYKEY, 0, kOperation), "22"},
      {"other constraint", Sqlite(SQLITE_CONSTRAINT_CHECK, 0, kOperation), "30"},
      {"out of memory", Sqlite(SQLITE_NOMEM, 0, kOperation), "30"},
      {"misuse", Sqlite(SQLITE_MISUSE, 0, kOpen), "30"},
      // The engine opening the file: the system's reason first.
      {"connect, missing", Sqlite(SQLITE_CANTOPEN, ENOENT, kConnect), "35"},
      {"connect, no access", Sqlite(SQLITE_CANTOPEN, EACCES, kConnect), "37"},
      {"connect, read-only fs", Sqlite(SQLITE_CANTOPEN, EROFS, kConnect), "37"},
      {"connect, no space", Sqlite(SQLITE_CANTOPEN, ENOSPC, kConnect), "24"},
      {"connect, no reason", Sqlite(SQLITE_CANTOPEN, 0, kConnect), "30"},
      {"connect, not a database", Sqlite(SQLITE_NOTADB, 0, kConnect), "39"},
      // The look at the place.
      {"place found", Place(PlaceFinding::kFound, 0, Access::kUpdate), "00"},
      {"nothing there", Place(PlaceFinding::kAbsent, 0, Access::kRead), "35"},
      {"cannot look, no access", Place(PlaceFinding::kCannotLook, EACCES, Access::kRead), "37"},
      {"cannot look, missing part", Place(PlaceFinding::kCannotLook, ENOENT, Access::kRead), "30"},
      {"cannot look, no space", Place(PlaceFinding::kCannotLook, ENOSPC, Access::kUpdate), "30"},
      {"name too long", Place(PlaceFinding::kNameTooLong, 0, Access::kCreate), "30"},
      {"unwritable", Place(PlaceFinding::kUnwritable, 0, Access::kUpdate), "37"},
      {"unreadable", Place(PlaceFinding::kUnreadable, 0, Access::kRead), "37"},
      {"dangling link, read", Place(PlaceFinding::kLinkToNothing, 0, Access::kRead), "35"},
      {"dangling link, create", Place(PlaceFinding::kLinkToNothing, 0, Access::kCreate), "37"},
      {"link loop", Place(PlaceFinding::kLinkLoop, 0, Access::kCreate), "39"},
      {"not regular, update", Place(PlaceFinding::kNotRegular, 0, Access::kUpdate), "39"},
      {"not regular, create", Place(PlaceFinding::kNotRegular, 0, Access::kCreate), "37"},
      // The reading in full of a file an open for output would replace.
      {"not sound: replaced", Judged(Judgement::kNotSound), "00"},
      {"changed: looked at again", Judged(Judgement::kChanged), "00"},
      {"sound but unreadable", Judged(Judgement::kSound), "30"},
      {"read error", Judged(Judgement::kCannotRead), "30"},
      {"cannot open, no access", Judged(Judgement::kCannotOpen, EACCES), "37"},
      {"cannot open, I/O", Judged(Judgement::kCannotOpen, EIO), "30"},
      // The store's own system calls.
      {"made", StatusOfSystemError(0, Doing::kMaking), "00"},
      {"another made it first", StatusOfSystemError(EEXIST, Doing::kMaking), "00"},
      {"making, missing directory", StatusOfSystemError(ENOENT, Doing::kMaking), "30"},
      {"making, no access", StatusOfSystemError(EACCES, Doing::kMaking), "37"},
      {"making, no space", StatusOfSystemError(ENOSPC, Doing::kMaking), "24"},
      {"making, I/O", StatusOfSystemError(EIO, Doing::kMaking), "30"},
      {"removed", StatusOfSystemError(0, Doing::kReplacing), "00"},
      {"removing, not allowed", StatusOfSystemError(EPERM, Doing::kReplacing), "37"},
      {"removing, gone", StatusOfSystemError(ENOENT, Doing::kReplacing), "30"},
      {"removing, I/O", StatusOfSystemError(EIO, Doing::kReplacing), "30"},
      // Facts with one status each.
      {"not a catalogue", StatusOfFinding(Finding::kNotCatalogue), "39"},
      {"side file untrusted", StatusOfFinding(Finding::kSideFileUntrusted), "39"},
      {"engine read-only", StatusOfFinding(Finding::kEngineReadOnly), "37"},
      {"not replaceable", StatusOfFinding(Finding::kNotReplaceable), "37"},
      {"damaged field", StatusOfFinding(Finding::kDamagedField), "30"},
      {"too many open", StatusOfFinding(Finding::kTooManyOpen), "30"},
      {"memory", StatusOfFinding(Finding::kOutOfMemory), "30"},
      {"lock not had", StatusOfFinding(Finding::kLockNotHad), "61"},
      // What the handle allows.
      {"open when closed", StatusOfCall(Call::kOpen, false, Mode::kInput), "00"},
      {"open when open", StatusOfCall(Call::kOpen, true, Mode::kInput), "41"},
      {"close when closed", StatusOfCall(Call::kClose, false, Mode::kInput), "42"},
      {"read when closed", StatusOfCall(Call::kRead, false, Mode::kInput), "47"},
      {"read for output", StatusOfCall(Call::kRead, true, Mode::kOutput), "47"},
      {"read for input-output", StatusOfCall(Call::kRead, true, Mode::kInputOutput), "00"},
      {"write for input", StatusOfCall(Call::kWrite, true, Mode::kInput), "48"},
      {"write for output", StatusOfCall(Call::kWrite, true, Mode::kOutput), "00"},
      {"rewrite for output", StatusOfCall(Call::kUpdate, true, Mode::kOutput), "49"},
      {"rewrite for input-output", StatusOfCall(Call::kUpdate, true, Mode::kInputOutput), "00"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.want, Shown(c.got)) << c.fact;
}

}  // namespace
}  // namespace catalogue
