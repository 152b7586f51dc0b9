// The catalogue as an SQLite file: the engine's connection, the statements
// kept prepared on it, the read position and the state of its changes.
// Inside the store only.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>

#include "catalogue_kind.h"
#include "file/file_cursor.h"
#include "file/file_first_look.h"
#include "file/file_open_checks.h"
#include "file/file_sql.h"
#include "file/file_statement.h"
#include "keyed_file.h"
#include "lock_wait.h"
#include "read_position.h"
#include "unique_fd.h"

namespace catalogue {

// Every statement a handle keeps prepared from its first use to its close,
// where they are finalized together.
struct FileStatements {
  KeyOrderStatements orders[std::size(kKeyTable)];
  SqliteStmt insert, update, remove, duplicates, seed_removal, any_item;
};

class FileCatalogue final : public CatalogueKind {
 public:
  using Mode = KeyedFile::Mode;
  using Rel = KeyedFile::Rel;

  // The catalogue at `path`, to be opened in `mode`; the open waits for
  // a lock no later than `deadline_ms`.
  FileCatalogue(const char* path, Mode mode, long long deadline_ms);
  FileCatalogue(const FileCatalogue&) = delete;
  FileCatalogue& operator=(const FileCatalogue&) = delete;
  // Lets go of the file and every lock quietly; a catalogue built aside
  // and not placed is removed (file_aside.cc).
  ~FileCatalogue() override;

  // One attempt at the open (file_open.cc): "00" when the catalogue is
  // open; "00" with *again when the place changed under it (a new
  // catalogue is there, or another program was first) and the open must
  // look again with a new handle; else the status of the failure.
  FileStatus Open(bool* again);
  // file_aside.cc. For a load where no file is: the catalogue is built in
  // a file beside the place, and placed when the load commits, linked in
  // only where nothing stands by then (else MadeMeanwhile, and nothing
  // placed).
  FileStatus OpenAside();
  bool MadeMeanwhile() const override { return made_meanwhile_; }

  // An updater leaves a single file at rest; a reader writes nothing.
  void Close() override;
  // A catalogue still to be emptied is emptied before it is read.
  FileStatus ReadNext(Listem& area) override {
    FileStatus status = EmptyFirst();
    return status.Ok() ? position_.ReadNext(area) : status;
  }
  FileStatus Start(Key start_key, Rel rel, std::size_t len,
                   const Listem& area) override {
    FileStatus status = EmptyFirst();
    return status.Ok() ? position_.Start(start_key, rel, len, area) : status;
  }
  FileStatus StartLast(Key start_key) override {
    FileStatus status = EmptyFirst();
    return status.Ok() ? position_.StartLast(start_key) : status;
  }
  FileStatus Write(const Listem& area) override { return Store(false, area); }
  FileStatus Rewrite(const Listem& area) override { return Store(true, area); }
  FileStatus Delete(const Listem& area) override;
  // file_load.cc: the load, one transaction.
  FileStatus BeginLoad(bool* holds_items) override;
  FileStatus Load(const Listem& item) override;
  FileStatus CommitLoad() override;
  void UndoLoad() override;

  // file_held.cc. An open for output that is closed before its first
  // change (TINIT, before its sub-program writes the seed) leaves the
  // catalogue still to be emptied; its connection is then held, with its
  // lock, for the next open in this run. An open of the same file for
  // input-output takes it over, and its first change empties the
  // catalogue with that change in one durable transaction, so the seed is
  // never missing after a crash. Any other open, and the end of the run,
  // empty the held catalogue and close it first.
  //
  // With a catalogue held: true with *kind set (or *status a failure)
  // when the open of `path` in `mode` takes it over; false when the open
  // goes on as usual.
  static bool TakeHeld(const char* path, Mode mode,
                       std::unique_ptr<CatalogueKind>* kind,
                       FileStatus* status);
  // Empties the held catalogue, quietly, and closes it.
  static void FinishHeld();

 private:
  // The cursor readies its statements here and maps their failures.
  friend class FileCursor;

  // file_open.cc: the steps of one attempt at the open.
  FileStatus OpenOnce(bool* again);
  bool LookAsBytes(const FilePlace& place, FirstLook* look);
  FileStatus StartEngineOn(const FilePlace& place, bool logged);

  // file_connection.cc.
  void RetireEmptiedJournal() const;
  // The status of a failed step of a read or a change.
  FileStatus Engine(int rc, int step_errno = 0) const;
  // `stmt` made ready with `sql`, or null with *status set.
  SqliteStmt* Ready(SqliteStmt& stmt, SqlText sql, FileStatus* status);

  // file_emptying.cc. Puts the fresh catalogue in place, holding `item`
  // when one is given; "00" or the status of the failure, which leaves the
  // file as it was.
  FileStatus Empty(const Listem* item);
  // "00" when nothing is left to empty, or once it is emptied.
  FileStatus EmptyFirst() { return emptying_ ? Empty(nullptr) : kSuccess; }
  // file_held.cc. Moves the connection into a catalogue held for the next
  // open; false, nothing moved, when one is held already.
  bool Hold();

  // file_changes.cc. Adds `area` (`replace` false) or replaces the item
  // with its number.
  FileStatus Store(bool replace, const Listem& area);
  FileStatus Duplicates(const Listem& area, bool* duplicate);
  // Binds the four fields of `area` to ?1 to ?4 of `stmt`.
  static void BindItem(SqliteStmt* stmt, const Listem& area);

  // file_load.cc. The status of a failed step of the load, which is then
  // undone.
  FileStatus LoadFailed(int rc, int step_errno = 0);
  // file_aside.cc. Places the catalogue built aside, once committed; and
  // removes the file it was built in.
  FileStatus PlaceAside();
  void RemoveAside();

  const char* path_;
  Mode mode_;
  LockWait lock_wait_;
  // A journal stood beside the file when it was opened.
  bool journal_found_ = false;
  // Built aside for a load, to be placed at `path_` (OpenAside): the file
  // it is built in, by name and open, while it stands.
  bool aside_ = false;
  bool made_meanwhile_ = false;
  char aside_path_[4096 + 32] = "";
  UniqueFd aside_fd_;
  // The file as the open found it.
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  // Opened for output: the catalogue is still to be emptied, which its
  // first change does together with that change.
  bool emptying_ = false;

  // The connection, and the statements on it, which go first.
  EngineConnection db_;
  std::optional<FileStatements> statements_{std::in_place};

  // The read position, over the statements of the key orders; a change
  // parks it, so no read is pending while the change commits.
  FileCursor cursor_{*this};
  ReadPosition position_{cursor_};
};

}  // namespace catalogue
