// The least a durable change must do, on the engine alone: with the
// programs' journal settings (the file held alone, rollback journal,
// every commit synced in full), an add is the probe for another item with
// the same title or package type and one insert, a rewrite the same probe
// and one update, a delete one delete; each its own transaction. Items are
// the 77 bytes of a record: number 5, title 32, package 8, artist 32.
#pragma once

#include <sqlite3.h>

#include <cstdlib>

class CCommit {
 public:
  explicit CCommit(const char* path) {
    if (sqlite3_open_v2(path, &db_, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK ||
        sqlite3_exec(db_,
                     "PRAGMA locking_mode = EXCLUSIVE;"
                     "PRAGMA journal_mode = DELETE;"
                     "PRAGMA synchronous = FULL",
                     nullptr, nullptr, nullptr) != SQLITE_OK)
      std::abort();
    Prepare(&probe_,
            "SELECT EXISTS(SELECT 1 FROM listem WHERE title = ?2 AND number <> ?1) "
            "OR EXISTS(SELECT 1 FROM listem WHERE package = ?3 AND number <> ?1)");
    Prepare(&insert_, "INSERT INTO listem VALUES(?1, ?2, ?3, ?4)");
    Prepare(&update_,
            "UPDATE listem SET title = ?2, package = ?3, artist = ?4 "
            "WHERE number = ?1");
    Prepare(&remove_, "DELETE FROM listem WHERE number = ?1");
  }
  ~CCommit() {
    for (sqlite3_stmt* s : {probe_, insert_, update_, remove_})
      sqlite3_finalize(s);
    sqlite3_close(db_);
  }
  CCommit(const CCommit&) = delete;
  CCommit& operator=(const CCommit&) = delete;

  // True when the change was made.
  bool Add(const char* item) { return Probe(item) && Run(insert_, item, 4); }
  bool Rewrite(const char* item) {
    return Probe(item) && Run(update_, item, 4) && sqlite3_changes(db_) == 1;
  }
  bool Delete(const char* item) {
    return Run(remove_, item, 1) && sqlite3_changes(db_) == 1;
  }

 private:
  void Prepare(sqlite3_stmt** stmt, const char* sql) {
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt,
                           nullptr) != SQLITE_OK)
      std::abort();
  }
  static void Bind(sqlite3_stmt* stmt, const char* item, int fields) {
    static const int kOffset[] = {0, 5, 37, 45}, kWidth[] = {5, 32, 8, 32};
    for (int i = 0; i < fields; ++i)
      sqlite3_bind_blob(stmt, i + 1, item + kOffset[i], kWidth[i],
                        SQLITE_STATIC);
  }
  bool Probe(const char* item) {
    Bind(probe_, item, 3);
    int rc = sqlite3_step(probe_);
    sqlite3_reset(probe_);
    return rc == SQLITE_ROW;
  }
  bool Run(sqlite3_stmt* stmt, const char* item, int fields) {
    Bind(stmt, item, fields);
    int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    return rc == SQLITE_DONE;
  }

  sqlite3* db_ = nullptr;
  sqlite3_stmt *probe_ = nullptr, *insert_ = nullptr, *update_ = nullptr,
               *remove_ = nullptr;
};
