// The changes a handle makes: write, rewrite and delete by number, each one
// durable transaction through the rollback journal; and a load of many
// items, all in one.
#include "file/file_catalogue.h"
#include "status_mapping.h"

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
constexpr SqlText kSeedRemovalSql =
    "DELETE FROM listem WHERE number = ?1 AND title = ?2 AND package = ?3 "
    "AND artist = ?4";
constexpr SqlText kAnyItemSql = "SELECT EXISTS(SELECT 1 FROM listem)";

// The item TINIT stores: number 00000, every other byte 0x00.
constexpr Listem kSeed = {{'0', '0', '0', '0', '0'}, {}, {}, {}};

}  // namespace

// "02" when another item holds the same title or package.
FileStatus FileCatalogue::Duplicates(const Listem& area, bool* duplicate) {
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

// Runs an insert or update of the whole item: one durable transaction.
// Each change commits through the rollback journal, which the file's
// exclusive lock keeps open and emptied between changes: four syncs a
// change, nothing beside the file that another process must share, and a
// journal whose room is kept for the next change.
FileStatus FileCatalogue::Store(bool replace, const Listem& area) {
  Park();
  bool duplicate = false;
  FileStatus status = Duplicates(area, &duplicate);
  if (!status.Ok()) return status;
  SqliteStmt* stmt = replace ? Ready(update, kUpdateSql, &status)
                             : Ready(insert, kInsertSql, &status);
  if (stmt == nullptr) return status;
  BindItem(stmt, area);
  int rc = stmt->Step();
  stmt->Reset();
  if (rc != SQLITE_DONE) return Engine(rc, stmt->step_errno());  // "22" too
  if (replace && sqlite3_changes(db) == 0) return kNotFound;
  return duplicate ? kDuplicateAlternate : kSuccess;
}

void FileCatalogue::BindItem(SqliteStmt* stmt, const Listem& area) {
  stmt->BindBytes(1, area.number, sizeof area.number);
  stmt->BindBytes(2, area.title, sizeof area.title);
  stmt->BindBytes(3, area.package, sizeof area.package);
  stmt->BindBytes(4, area.artist, sizeof area.artist);
}

FileStatus FileCatalogue::Remove(const Listem& area) {
  Park();
  FileStatus status = kSuccess;
  SqliteStmt* stmt = Ready(remove, kRemoveSql, &status);
  if (stmt == nullptr) return status;
  stmt->BindBytes(1, area.number, sizeof area.number);
  int rc = stmt->Step();
  stmt->Reset();
  if (rc != SQLITE_DONE) return Engine(rc, stmt->step_errno());
  return sqlite3_changes(db) == 0 ? kNotFound : kSuccess;
}

// The load is one transaction on the file held alone. The rollback journal
// keeps only the pages the file had before it, which a catalogue without
// items keeps few of; the pages of the items go to the file itself. So a
// kill or a failure at any moment, even when the page cache spills to the
// file, leaves a hot journal that the next open rolls back to the
// catalogue as it was.
FileStatus FileCatalogue::BeginLoad(bool* holds_items) {
  Park();
  *holds_items = false;
  int rc = RunSql(db, "BEGIN IMMEDIATE");
  if (rc != SQLITE_OK) return Engine(rc);
  FileStatus status = kSuccess;
  SqliteStmt* removal = Ready(seed_removal, kSeedRemovalSql, &status);
  if (removal == nullptr) {
    UndoLoad();
    return status;
  }
  BindItem(removal, kSeed);
  rc = removal->Step();
  removal->Reset();
  if (rc != SQLITE_DONE) return LoadFailed(rc, removal->step_errno());
  SqliteStmt* any = Ready(any_item, kAnyItemSql, &status);
  if (any == nullptr) {
    UndoLoad();
    return status;
  }
  rc = any->Step();
  *holds_items = rc == SQLITE_ROW && sqlite3_column_int(any->get(), 0) != 0;
  any->Reset();
  if (rc != SQLITE_ROW) return LoadFailed(rc, any->step_errno());
  if (*holds_items) UndoLoad();
  return kSuccess;
}

FileStatus FileCatalogue::Load(const Listem& item) {
  FileStatus status = kSuccess;
  SqliteStmt* stmt = Ready(insert, kInsertSql, &status);
  if (stmt == nullptr) {
    UndoLoad();
    return status;
  }
  BindItem(stmt, item);
  int rc = stmt->Step();
  stmt->Reset();
  return rc == SQLITE_DONE ? kSuccess : LoadFailed(rc, stmt->step_errno());
}

FileStatus FileCatalogue::CommitLoad() {
  int rc = RunSql(db, "COMMIT");
  return rc == SQLITE_OK ? kSuccess : LoadFailed(rc);
}

FileStatus FileCatalogue::LoadFailed(int rc, int step_errno) {
  FileStatus status = Engine(rc, step_errno);
  UndoLoad();
  return status;
}

// The engine may have undone the transaction itself (a full disk can): a
// rollback then finds none, which is as well. After a failed write the
// engine may leave the undoing to the next look at the file, which brings
// the file back from the journal: one is taken at once, so that the file
// is as it was when the handle closes.
void FileCatalogue::UndoLoad() {
  if (sqlite3_get_autocommit(db) == 0) RunSql(db, "ROLLBACK");
  RunSql(db, "SELECT count(*) FROM file_declaration");
}

}  // namespace catalogue
