// The changes a handle makes: write, rewrite and delete by number, each one
// durable transaction, and the journal they go through.
#include <sys/statvfs.h>

#include <cerrno>

#include "status_mapping.h"
#include "sqlite_file.h"

namespace catalogue {
namespace {

constexpr SqlText kInsertSql =
    "INSERT INTO listem(number, title, package, artist) VALUES(?1, ?2, ?3, ?4)";
constexpr SqlText kUpdateSql =
    "UPDATE listem SET title = ?2, package = ?3, artist = ?4 WHERE number = ?1";
constexpr SqlText kRemoveSql = "DELETE FROM listem WHERE number = ?1";
constexpr SqlText kDuplicateSql =
    "SELECT EXISTS(SELECT 1 FROM listem WHERE title = ?2 AND number <> ?1) "
    "OR EXISTS(SELECT 1 FROM listem WHERE package = ?3 AND number <> ?1)";

constexpr int kRollbackChanges = 3;
// The most the log grows to (48 pages and one change), and some to spare.
constexpr unsigned long long kRoomForLog = 320 * 1024;

}  // namespace

// A run's first changes commit through the rollback journal, four syncs
// each. After that an updater writes through a write-ahead log: one sync
// per change, as durable, for a dozen syncs to enter it and leave it at the
// close. The file holds its exclusive lock, so the log index lives in the
// process and no side file but the log is made.
FileStatus SqliteFile::BeforeChange() {
  Park();
  if (logging) {
    FoldLogWhenRoomIsShort();
    return kSuccess;
  }
  if (++changes <= kRollbackChanges) return kSuccess;
  errno = 0;
  int rc = RunSql(db, "PRAGMA journal_mode = WAL");
  if (rc != SQLITE_OK) return Engine(rc, errno);
  logging = true;
  return kSuccess;
}

// "02" when another item holds the same title or package.
FileStatus SqliteFile::Duplicates(const Listem& area, bool* duplicate) {
  FileStatus status = kSuccess;
  SqliteStmt* check = Ready(duplicates, kDuplicateSql, &status);
  if (check == nullptr) return status;
  check->BindBytes(1, area.number, sizeof area.number);
  check->BindBytes(2, area.title, sizeof area.title);
  check->BindBytes(3, area.package, sizeof area.package);
  int rc = check->Step();
  *duplicate = rc == SQLITE_ROW && sqlite3_column_int(check->get(), 0) != 0;
  check->Reset();
  return rc == SQLITE_ROW ? kSuccess : Engine(rc, check->step_errno());
}

// On a disk with less room than the log may take, the log is folded into
// the file and cut back before each change: the file can still grow into
// the room the log held, so a nearly full disk takes changes until it is
// really full. Best effort: a change that still finds no room says so.
void SqliteFile::FoldLogWhenRoomIsShort() {
  struct statvfs disk;
  if (statvfs(path, &disk) != 0 ||
      static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize >=
          kRoomForLog)
    return;
  sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr,
                            nullptr);
}

// A change that finds no room while it goes through the log has the log
// folded into the file and cut back, and is tried once more.
template <typename Change>
FileStatus SqliteFile::WithRoom(Change change) {
  FileStatus status = change();
  if (status != kNoRoom || !logging) return status;
  Park();
  if (sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_TRUNCATE,
                                nullptr, nullptr) != SQLITE_OK)
    return status;
  return change();
}

FileStatus SqliteFile::Store(bool replace, const Listem& area) {
  return WithRoom([&] { return StoreOnce(replace, area); });
}

FileStatus SqliteFile::Remove(const Listem& area) {
  return WithRoom([&] { return RemoveOnce(area); });
}

// Runs an insert or update of the whole item: one durable transaction.
FileStatus SqliteFile::StoreOnce(bool replace, const Listem& area) {
  FileStatus status = BeforeChange();
  if (!status.Ok()) return status;
  bool duplicate = false;
  status = Duplicates(area, &duplicate);
  if (!status.Ok()) return status;
  SqliteStmt* stmt = replace ? Ready(update, kUpdateSql, &status)
                             : Ready(insert, kInsertSql, &status);
  if (stmt == nullptr) return status;
  stmt->BindBytes(1, area.number, sizeof area.number);
  stmt->BindBytes(2, area.title, sizeof area.title);
  stmt->BindBytes(3, area.package, sizeof area.package);
  stmt->BindBytes(4, area.artist, sizeof area.artist);
  int rc = stmt->Step();
  stmt->Reset();
  if (rc != SQLITE_DONE) return Engine(rc, stmt->step_errno());  // "22" too
  if (replace && sqlite3_changes(db) == 0) return kNotFound;
  return duplicate ? kDuplicateAlternate : kSuccess;
}

FileStatus SqliteFile::RemoveOnce(const Listem& area) {
  FileStatus status = BeforeChange();
  if (!status.Ok()) return status;
  SqliteStmt* stmt = Ready(remove, kRemoveSql, &status);
  if (stmt == nullptr) return status;
  stmt->BindBytes(1, area.number, sizeof area.number);
  int rc = stmt->Step();
  stmt->Reset();
  if (rc != SQLITE_DONE) return Engine(rc, stmt->step_errno());
  return sqlite3_changes(db) == 0 ? kNotFound : kSuccess;
}

}  // namespace catalogue
