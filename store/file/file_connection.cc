#include "file/file_connection.h"

#include <sys/stat.h>

#include <initializer_list>

#include "file/file_status.h"
#include "status_mapping.h"
#include "file/file_side_files.h"
#include "file/file_statement.h"

namespace catalogue {

// Each program runs on one thread: the engine needs no mutexes, and no
// memory statistics.
void StartEngine() {
  static bool started = false;
  if (started) return;
  started = true;
  sqlite3_config(SQLITE_CONFIG_SINGLETHREAD);
  sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  sqlite3_initialize();
}

FileStatus ExecAtOpen(sqlite3* db, SqlText sql) {
  int rc = RunSql(db, sql);
  return StatusOfSqlite(rc, sqlite3_system_errno(db), Phase::kOpen, nullptr);
}

// Exclusive locking mode, set before anything is read, keeps every lock
// from the first use to the close, and keeps the index of a log that an
// earlier version left in this process: no -shm file is ever made.
FileStatus Connect(const FilePlace& place, FileCatalogue* impl) {
  GuardEngineOpens(place.st);
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX |
              SQLITE_OPEN_EXRESCODE;
  int rc = sqlite3_open_v2(place.real, &impl->db, flags, nullptr);
  if (rc != SQLITE_OK) {
    int err = impl->db ? sqlite3_system_errno(impl->db) : 0;
    sqlite3_close_v2(impl->db);
    impl->db = nullptr;
    return StatusOfSqlite(rc, err, Phase::kConnect, nullptr);
  }
  sqlite3* db = impl->db;
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_busy_handler(db, WaitForLock, &impl->lock_wait);
  return ExecAtOpen(db, "PRAGMA locking_mode = EXCLUSIVE");
}

// A small page cache keeps every program's memory flat: the listings read
// pages once, in order, and a change touches only a few. The journal, kept
// between changes, is cut back to 256 KiB after each.
FileStatus SetUpConnection(sqlite3* db) {
  return ExecAtOpen(db,
                    "PRAGMA synchronous = FULL;"
                    "PRAGMA cache_size = -256;"
                    "PRAGMA cell_size_check = ON;"
                    "PRAGMA journal_size_limit = 262144");
}

FileCatalogue::~FileCatalogue() {
  FinalizeAll();
  sqlite3_close_v2(db);
}

void FileCatalogue::FinalizeAll() {
  for (KeyOrderStatements& order : orders)
    for (SqliteStmt* s : {&order.seek, &order.from, &order.after, &order.last})
      s->Finalize();
  for (SqliteStmt* s :
       {&insert, &update, &remove, &duplicates, &seed_removal, &any_item})
    s->Finalize();
}

// An updater leaves a single file at rest. A reader writes nothing.
void FileCatalogue::Finish() {
  FinalizeAll();
  if (mode == Mode::kInput) return;
  RetireEmptiedJournal();
}

// A run killed while its rollback journal was emptied but not yet removed
// leaves it behind. It is not hot, so the engine keeps it; a change that
// ends as it began has the engine take the journal over, and the close then
// removes it. Best effort, and only after such a kill.
void FileCatalogue::RetireEmptiedJournal() const {
  SidePath journal;
  struct stat st;
  if (!journal_found || db == nullptr ||
      sqlite3_db_readonly(db, "main") == 1 ||
      !SideFileName(path, "-journal", journal) || stat(journal, &st) != 0)
    return;
  RunSql(db,
         "BEGIN IMMEDIATE;"
         "UPDATE file_declaration SET record_length = record_length + 1;"
         "UPDATE file_declaration SET record_length = record_length - 1;"
         "COMMIT");
}

FileStatus FileCatalogue::Engine(int rc, int step_errno) const {
  int system_errno = db ? sqlite3_system_errno(db) : 0;
  if (system_errno == 0) system_errno = step_errno;
  return StatusOfSqlite(rc, system_errno, Phase::kOperation, path);
}

SqliteStmt* FileCatalogue::Ready(SqliteStmt& stmt, SqlText sql,
                                   FileStatus* status) {
  int rc = stmt.Ready(db, sql);
  if (rc != SQLITE_OK) {
    *status = Engine(rc);
    return nullptr;
  }
  return &stmt;
}

}  // namespace catalogue
