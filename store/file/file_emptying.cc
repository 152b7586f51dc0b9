// How an open for output empties the catalogue: the fresh catalogue is made
// in memory and copied over the file by the engine, in one durable
// transaction that also holds the first item written. The file keeps its
// name, owner, mode and links; afterwards it holds the fresh catalogue's
// few pages and nothing else, as the engine cuts off the rest once the
// transaction is committed, so no byte of an old item is left in it; and
// the journal keeps only the few pages written over.
#include <cerrno>

#include "file/file_catalogue.h"
#include "file/file_schema.h"
#include "file/file_sql.h"
#include "file/file_status.h"

namespace catalogue {

FileStatus FileCatalogue::Empty(const Listem* item) {
  position_.Park();
  sqlite3* opened = nullptr;
  int rc = sqlite3_open_v2(":memory:", &opened,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr);
  EngineConnection fresh(opened);
  if (rc == SQLITE_OK) rc = RunSql(opened, "BEGIN");
  if (rc == SQLITE_OK) rc = CreateCatalogue(opened);
  if (rc == SQLITE_OK && item != nullptr) {
    SqliteStmt insert;
    rc = insert.Ready(opened, kInsertSql);
    if (rc == SQLITE_OK) {
      BindItem(&insert, *item);
      rc = insert.Step() == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(opened);
    }
  }
  if (rc == SQLITE_OK) rc = RunSql(opened, "COMMIT");
  if (rc != SQLITE_OK) return StatusOfSqlite(rc, 0, Phase::kOperation, path_);

  sqlite3_backup* copy = sqlite3_backup_init(db_.get(), "main", opened, "main");
  int step_errno = 0;
  if (copy == nullptr) {
    rc = sqlite3_extended_errcode(db_.get());
  } else {
    errno = 0;
    if (sqlite3_backup_step(copy, -1) != SQLITE_DONE) step_errno = errno;
    rc = sqlite3_backup_finish(copy);
  }
  if (rc != SQLITE_OK) {
    FileStatus status = Engine(rc, step_errno);
    UndoLoad();  // the file as it was, at once
    return status;
  }
  emptying_ = false;
  return kSuccess;
}

}  // namespace catalogue
