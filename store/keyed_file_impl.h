// What an open handle holds: the engine connection, its statements, the
// read position and the state of its changes. Inside the store only.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <new>

#include "key_order_statements.h"
#include "keyed_file.h"
#include "lock_wait.h"
#include "sqlite_stmt.h"

namespace catalogue {

struct KeyedFile::Impl {
  const char* path = nullptr;
  sqlite3* db = nullptr;
  Mode mode = Mode::kInput;
  // Prepared on first use and kept for the life of the handle.
  KeyOrderStatements orders[std::size(kKeyTable)];
  SqliteStmt insert, update, remove, duplicates;

  // The read position: the key of reference and where the next read goes on
  // from. `cursor` streams the current order; a change parks it (resets it,
  // so no read is pending while the change commits) and the next read seeks
  // again from `last`.
  enum class Position { kBeforeFirst, kPending, kAfterItem, kNone };
  Key key = Key::kNumber;
  Position position = Position::kBeforeFirst;
  Listem last{};
  SqliteStmt* cursor = nullptr;
  // Values bound to the cursor; the engine reads them in place.
  Listem place{};
  unsigned char bound[32] = {};

  // A journal stood beside the file when it was opened.
  bool journal_found = false;

  LockWait lock_wait;

  // The connection (engine_connection.cc). The destructor closes quietly;
  // Finish is the close of a handle that was open.
  ~Impl();
  void FinalizeAll();
  void Finish();
  void RetireEmptiedJournal() const;
  // The status of a failed step of a read or a change.
  FileStatus Engine(int rc, int step_errno = 0) const;
  // `stmt` made ready with `sql`, or null with *status set.
  SqliteStmt* Ready(SqliteStmt& stmt, SqlText sql, FileStatus* status);

  // The read position (read_position.cc); as the calls of KeyedFile.
  FileStatus ReadNext(Listem& area);
  FileStatus Start(Key start_key, Rel rel, std::size_t len,
                   const Listem& area);
  FileStatus StartLast(Key start_key);
  // Leaves no read pending on the cursor.
  void Park();
  // Statement `query` of the order of `by`, ready, or null with *status.
  SqliteStmt* Ready(Key by, OrderQuery query, FileStatus* status);
  FileStatus Step(Listem& item);
  void BindPlace(SqliteStmt* stmt, const Listem& item);

  // The changes (item_changes.cc). Adds `area` (`replace` false) or
  // replaces the item with its number; removes the item with its number.
  FileStatus Store(bool replace, const Listem& area);
  FileStatus Remove(const Listem& area);
  FileStatus Duplicates(const Listem& area, bool* duplicate);
};

// A handle's engine state, or null when memory has run out. Not operator
// new: its nothrow form still throws inside when memory is short, and the
// run would abort instead of ending with "30".
inline KeyedFile::Impl* NewImpl() {
  void* memory = std::malloc(sizeof(KeyedFile::Impl));
  return memory == nullptr ? nullptr : new (memory) KeyedFile::Impl;
}

// Closes the engine quietly, letting go of every lock, and frees `impl`.
inline void DeleteImpl(KeyedFile::Impl* impl) {
  impl->~Impl();
  std::free(impl);
}

}  // namespace catalogue
