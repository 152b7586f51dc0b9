// The engine's connection, which closes itself; and a prepared statement
// that finalizes itself, and a script run at once: the only two ways the
// file kind hands SQL to the engine, and both take SqlText, so no SQL text
// in this project is ever built from data.
#pragma once

#include <sqlite3.h>

#include <cerrno>
#include <memory>

#include "sql_text.h"

namespace catalogue {

// Closed quietly when it goes; a statement still prepared on it keeps the
// engine's connection until that statement is finalized too.
struct CloseEngine {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using EngineConnection = std::unique_ptr<sqlite3, CloseEngine>;

// Runs every statement of `sql`: SQLITE_OK or the engine's error.
inline int RunSql(sqlite3* db, SqlText sql) {
  return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

class SqliteStmt {
 public:
  SqliteStmt() = default;
  ~SqliteStmt() { sqlite3_finalize(stmt_); }  // null is a no-op
  SqliteStmt(const SqliteStmt&) = delete;
  SqliteStmt& operator=(const SqliteStmt&) = delete;

  // Prepares `sql` on first use; later calls only reset it. SQLITE_OK or the
  // engine's error.
  int Ready(sqlite3* db, SqlText sql) {
    if (stmt_ != nullptr) {
      sqlite3_reset(stmt_);
      return SQLITE_OK;
    }
    return sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT,
                              &stmt_, nullptr);
  }
  // The bytes are read in place: they must stay put until the statement
  // is reset or bound again.
  int BindBytes(int i, const void* p, int n) {
    return sqlite3_bind_blob(stmt_, i, p, n, SQLITE_STATIC);
  }
  int BindInt(int i, int v) { return sqlite3_bind_int(stmt_, i, v); }
  int BindText(int i, const char* s) {
    return sqlite3_bind_text(stmt_, i, s, -1, SQLITE_STATIC);
  }
  // ROW, DONE or an error. The engine does not keep the system error of a
  // failed step, so the errno it left is kept here.
  int Step() {
    errno = 0;
    int rc = sqlite3_step(stmt_);
    step_errno_ = rc == SQLITE_ROW || rc == SQLITE_DONE ? 0 : errno;
    return rc;
  }
  int step_errno() const { return step_errno_; }
  void Reset() {
    if (stmt_ != nullptr) sqlite3_reset(stmt_);
  }
  void Finalize() {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int step_errno_ = 0;
};

}  // namespace catalogue
