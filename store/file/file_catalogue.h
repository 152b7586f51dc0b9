// The catalogue as an SQLite file: the engine connection, its statements,
// the read position and the state of its changes. Inside the store only.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <iterator>

#include "catalogue_kind.h"
#include "file/file_order_sql.h"
#include "keyed_file.h"
#include "lock_wait.h"
#include "file/file_statement.h"

namespace catalogue {

struct FileCatalogue final : CatalogueKind {
  using Mode = KeyedFile::Mode;
  using Rel = KeyedFile::Rel;

  const char* path = nullptr;
  sqlite3* db = nullptr;
  Mode mode = Mode::kInput;
  // Prepared on first use and kept for the life of the handle.
  KeyOrderStatements orders[std::size(kKeyTable)];
  SqliteStmt insert, update, remove, duplicates, seed_removal, any_item;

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

  // The calls of an open file.
  void Close() override { Finish(); }
  FileStatus ReadNext(Listem& area) override;
  FileStatus Start(Key start_key, Rel rel, std::size_t len,
                   const Listem& area) override;
  FileStatus StartLast(Key start_key) override;
  FileStatus Write(const Listem& area) override { return Store(false, area); }
  FileStatus Rewrite(const Listem& area) override { return Store(true, area); }
  FileStatus Delete(const Listem& area) override { return Remove(area); }
  FileStatus BeginLoad(bool* holds_items) override;
  FileStatus Load(const Listem& item) override;
  FileStatus CommitLoad() override;
  void UndoLoad() override;

  // The connection (file_connection.cc). The destructor closes quietly;
  // Finish is the close of a handle that was open.
  ~FileCatalogue() override;
  void FinalizeAll();
  void Finish();
  void RetireEmptiedJournal() const;
  // The status of a failed step of a read or a change.
  FileStatus Engine(int rc, int step_errno = 0) const;
  // `stmt` made ready with `sql`, or null with *status set.
  SqliteStmt* Ready(SqliteStmt& stmt, SqlText sql, FileStatus* status);

  // The read position (file_read_position.cc). Leaves no read pending on the cursor.
  void Park();
  // Statement `query` of the order of `by`, ready, or null with *status.
  SqliteStmt* Ready(Key by, OrderQuery query, FileStatus* status);
  FileStatus Step(Listem& item);
  void BindPlace(SqliteStmt* stmt, const Listem& item);

  // The changes (file_changes.cc). Adds `area` (`replace` false) or
  // replaces the item with its number; removes the item with its number.
  FileStatus Store(bool replace, const Listem& area);
  FileStatus Remove(const Listem& area);
  FileStatus Duplicates(const Listem& area, bool* duplicate);
  // Binds the four fields of `area` to ?1 to ?4 of `stmt`.
  static void BindItem(SqliteStmt* stmt, const Listem& area);
  // The status of a failed step of the load, which is then undone.
  FileStatus LoadFailed(int rc, int step_errno = 0);
};

}  // namespace catalogue
