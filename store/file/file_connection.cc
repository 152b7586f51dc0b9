#include "file/file_connection.h"

#include <sys/stat.h>

#include "file/file_catalogue.h"
#include "file/file_side_files.h"
#include "file/file_sql.h"
#include "file/file_status.h"
#include "status_mapping.h"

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
FileStatus Connect(const FilePlace& place, LockWait* lock_wait,
                   EngineConnection* db) {
  GuardEngineOpens(place.st);
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX |
              SQLITE_OPEN_EXRESCODE;
  sqlite3* opened = nullptr;
  int rc = sqlite3_open_v2(place.real, &opened, flags, nullptr);
  db->reset(opened);
  if (rc != SQLITE_OK) {
    int err = opened ? sqlite3_system_errno(opened) : 0;
    db->reset();
    return StatusOfSqlite(rc, err, Phase::kConnect, nullptr);
  }
  sqlite3_db_config(opened, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(opened, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_busy_handler(opened, WaitForLock, lock_wait);
  return ExecAtOpen(opened, kLockModeExclusiveSql);
}

// A small page cache keeps every program's memory flat: the listings read
// pages once, in order, and a change touches only a few. The journal, kept
// between changes, is cut back after each.
FileStatus SetUpConnection(sqlite3* db) {
  return ExecAtOpen(db, kConnectionSetUpSql);
}

// Updaters search by title: a larger cache keeps the index's upper pages.
FileStatus TakeAccess(KeyedFile::Mode mode, sqlite3* db) {
  if (mode != KeyedFile::Mode::kInput && sqlite3_db_readonly(db, "main") == 1)
    return StatusOfFinding(Finding::kEngineReadOnly);
  if (mode == KeyedFile::Mode::kInputOutput)
    return ExecAtOpen(db, kUpdaterCacheSql);
  return kSuccess;
}

FileCatalogue::FileCatalogue(const char* path, Mode mode,
                             long long deadline_ms)
    : path_(path), mode_(mode) {
  lock_wait_.open_deadline_ms = deadline_ms;
}

// The statements go before the journal is retired, and nothing reads
// after the close. An open for output closed before any change leaves its
// emptying to the next open in this run; any other handle empties what is
// still to be emptied, quietly like the rest of the close.
void FileCatalogue::Close() {
  position_.Park();
  statements_.reset();
  if (emptying_ && mode_ == Mode::kOutput && Hold()) return;
  EmptyFirst();
  if (mode_ == Mode::kInput) return;
  RetireEmptiedJournal();
}

// A run killed while its rollback journal was emptied but not yet removed
// leaves it behind. It is not hot, so the engine keeps it; a change that
// ends as it began has the engine take the journal over, and the close then
// removes it. Best effort, and only after such a kill.
void FileCatalogue::RetireEmptiedJournal() const {
  SidePath journal;
  struct stat st;
  if (!journal_found_ || db_ == nullptr ||
      sqlite3_db_readonly(db_.get(), "main") == 1 ||
      !SideFileName(path_, "-journal", journal) || stat(journal, &st) != 0)
    return;
  RunSql(db_.get(), kRetireJournalSql);
}

FileStatus FileCatalogue::Engine(int rc, int step_errno) const {
  int system_errno = db_ ? sqlite3_system_errno(db_.get()) : 0;
  if (system_errno == 0) system_errno = step_errno;
  return StatusOfSqlite(rc, system_errno, Phase::kOperation, path_);
}

SqliteStmt* FileCatalogue::Ready(SqliteStmt& stmt, SqlText sql,
                                 FileStatus* status) {
  int rc = stmt.Ready(db_.get(), sql);
  if (rc != SQLITE_OK) {
    *status = Engine(rc);
    return nullptr;
  }
  return &stmt;
}

}  // namespace catalogue
