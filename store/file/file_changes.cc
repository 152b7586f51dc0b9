// The changes a handle makes: write, rewrite and delete by number, each one
// durable transaction through the rollback journal.
#include "file/file_catalogue.h"
#include "file/file_sql.h"
#include "status_mapping.h"

namespace catalogue {

// "02" when another item holds the same title or package.
FileStatus FileCatalogue::Duplicates(const Listem& area, bool* duplicate) {
  FileStatus status = kSuccess;
  SqliteStmt* check = Ready(statements_->duplicates, kDuplicateSql, &status);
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
  if (emptying_ && !replace) return Empty(&area);
  FileStatus status = EmptyFirst();
  if (!status.Ok()) return status;
  position_.Park();
  bool duplicate = false;
  status = Duplicates(area, &duplicate);
  if (!status.Ok()) return status;
  SqliteStmt* stmt = replace ? Ready(statements_->update, kUpdateSql, &status)
                             : Ready(statements_->insert, kInsertSql, &status);
  if (stmt == nullptr) return status;
  BindItem(stmt, area);
  int rc = stmt->Step();
  stmt->Reset();
  if (rc != SQLITE_DONE) return Engine(rc, stmt->step_errno());  // "22" too
  if (replace && sqlite3_changes(db_.get()) == 0) return kNotFound;
  return duplicate ? kDuplicateAlternate : kSuccess;
}

void FileCatalogue::BindItem(SqliteStmt* stmt, const Listem& area) {
  stmt->BindBytes(1, area.number, sizeof area.number);
  stmt->BindBytes(2, area.title, sizeof area.title);
  stmt->BindBytes(3, area.package, sizeof area.package);
  stmt->BindBytes(4, area.artist, sizeof area.artist);
}

FileStatus FileCatalogue::Delete(const Listem& area) {
  FileStatus status = EmptyFirst();
  if (!status.Ok()) return status;
  position_.Park();
  SqliteStmt* stmt = Ready(statements_->remove, kRemoveSql, &status);
  if (stmt == nullptr) return status;
  stmt->BindBytes(1, area.number, sizeof area.number);
  int rc = stmt->Step();
  stmt->Reset();
  if (rc != SQLITE_DONE) return Engine(rc, stmt->step_errno());
  return sqlite3_changes(db_.get()) == 0 ? kNotFound : kSuccess;
}

}  // namespace catalogue
