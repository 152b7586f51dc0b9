// A load into the file: one transaction on the file held alone. The
// rollback journal keeps only the pages the file had before it, which a
// catalogue without items keeps few of; the pages of the items go to the
// file itself. So a kill or a failure at any moment, even when the page
// cache spills to the file, leaves a hot journal that the next open rolls
// back to the catalogue as it was.
#include "file/file_catalogue.h"
#include "file/file_sql.h"
#include "status_mapping.h"

namespace catalogue {
namespace {

// The item TINIT stores: number 00000, every other byte 0x00.
constexpr Listem kSeed = {{'0', '0', '0', '0', '0'}, {}, {}, {}};

}  // namespace

FileStatus FileCatalogue::BeginLoad(bool* holds_items) {
  *holds_items = false;
  FileStatus status = EmptyFirst();
  if (!status.Ok()) return status;
  position_.Park();
  int rc = RunSql(db_.get(), "BEGIN IMMEDIATE");
  if (rc != SQLITE_OK) return Engine(rc);
  SqliteStmt* removal =
      Ready(statements_->seed_removal, kSeedRemovalSql, &status);
  if (removal == nullptr) {
    UndoLoad();
    return status;
  }
  BindItem(removal, kSeed);
  rc = removal->Step();
  removal->Reset();
  if (rc != SQLITE_DONE) return LoadFailed(rc, removal->step_errno());
  SqliteStmt* any = Ready(statements_->any_item, kAnyItemSql, &status);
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
  SqliteStmt* stmt = Ready(statements_->insert, kInsertSql, &status);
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
  int rc = RunSql(db_.get(), "COMMIT");
  if (rc != SQLITE_OK) return LoadFailed(rc);
  return aside_ ? PlaceAside() : kSuccess;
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
  if (sqlite3_get_autocommit(db_.get()) == 0) RunSql(db_.get(), "ROLLBACK");
  RunSql(db_.get(), kLookAfterUndoSql);
}

}  // namespace catalogue
