// How an open for output empties the catalogue: the fresh catalogue is made
// in memory and copied over the file by the engine, in one durable
// transaction that also holds the first item written. The file keeps its
// name, owner, mode and links; afterwards it holds the fresh catalogue's
// few pages and nothing else, as the engine cuts off the rest once the
// transaction is committed, so no byte of an old item is left in it; and
// the journal keeps only the few pages written over.
#include "file/file_catalogue.h"
#include "file/file_schema.h"
#include "file/file_status.h"

namespace catalogue {
namespace {

// The fresh catalogue in a database in memory, with `item` when one is
// given. SQLITE_OK or the engine's error; *fresh is closed by the caller.
int MakeFresh(const Listem* item, sqlite3** fresh) {
  int rc = sqlite3_open_v2(":memory:", fresh,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr);
  if (rc == SQLITE_OK) rc = RunSql(*fresh, "BEGIN");
  if (rc == SQLITE_OK) rc = CreateCatalogue(*fresh);
  if (rc == SQLITE_OK && item != nullptr) {
    SqliteStmt insert;
    rc = insert.Ready(*fresh, kInsertSql);
    if (rc == SQLITE_OK) {
      FileCatalogue::BindItem(&insert, *item);
      rc = insert.Step() == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(*fresh);
    }
  }
  if (rc == SQLITE_OK) rc = RunSql(*fresh, "COMMIT");
  return rc;
}

}  // namespace

FileStatus FileCatalogue::Empty(const Listem* item) {
  Park();
  sqlite3* fresh = nullptr;
  int rc = MakeFresh(item, &fresh);
  if (rc != SQLITE_OK) {
    sqlite3_close_v2(fresh);
    return StatusOfSqlite(rc, 0, Phase::kOperation, path);
  }
  sqlite3_backup* copy = sqlite3_backup_init(db, "main", fresh, "main");
  int step_errno = 0;
  if (copy == nullptr) {
    rc = sqlite3_extended_errcode(db);
  } else {
    errno = 0;
    if (sqlite3_backup_step(copy, -1) != SQLITE_DONE) step_errno = errno;
    rc = sqlite3_backup_finish(copy);
  }
  sqlite3_close_v2(fresh);
  if (rc != SQLITE_OK) {
    FileStatus status = Engine(rc, step_errno);
    UndoLoad();  // the file as it was, at once
    return status;
  }
  emptying = false;
  return kSuccess;
}

}  // namespace catalogue
