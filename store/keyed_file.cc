#include "keyed_file.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <iterator>
#include <new>

#include "catalogue_schema.h"
#include "fresh_catalogue.h"
#include "open_checks.h"
#include "side_files.h"
#include "run_end.h"
#include "sqlite_stmt.h"
#include "sqlite_status.h"

namespace catalogue {
namespace {

// The statements of one key order.
struct KeyOrderSql {
  SqlText seek;   // the first item at or above a value (Start)
  SqlText from;   // the first at or after an item (a read after a change)
  SqlText after;  // the first after an item
  SqlText last;   // the last item (StartLast)
};

#define ITEM_COLUMNS "SELECT number, title, package, artist FROM listem "
// In key-number order: number, title, package.
constexpr KeyOrderSql kKeyOrderSql[] = {
    {ITEM_COLUMNS "WHERE number >= ?1 ORDER BY number",
     ITEM_COLUMNS "WHERE number >= ?2 ORDER BY number",
     ITEM_COLUMNS "WHERE number > ?2 ORDER BY number",
     ITEM_COLUMNS "ORDER BY number DESC LIMIT 1"},
    {ITEM_COLUMNS "WHERE title >= ?1 ORDER BY title, number",
     ITEM_COLUMNS "WHERE (title, number) >= (?1, ?2) ORDER BY title, number",
     ITEM_COLUMNS "WHERE (title, number) > (?1, ?2) ORDER BY title, number",
     ITEM_COLUMNS "ORDER BY title DESC, number DESC LIMIT 1"},
    {ITEM_COLUMNS "WHERE package >= ?1 ORDER BY package, number",
     ITEM_COLUMNS "WHERE (package, number) >= (?1, ?2) ORDER BY package, number",
     ITEM_COLUMNS "WHERE (package, number) > (?1, ?2) ORDER BY package, number",
     ITEM_COLUMNS "ORDER BY package DESC, number DESC LIMIT 1"},
};
static_assert(std::size(kKeyOrderSql) == std::size(kKeyTable));
#undef ITEM_COLUMNS

// Those statements of one key order, prepared.
struct KeyOrderStatements {
  SqliteStmt seek, from, after, last;
};

// One of the four, by its name in both tables.
struct OrderQuery {
  SqliteStmt KeyOrderStatements::*statement;
  SqlText KeyOrderSql::*sql;
};
constexpr OrderQuery kSeek{&KeyOrderStatements::seek, &KeyOrderSql::seek};
constexpr OrderQuery kFrom{&KeyOrderStatements::from, &KeyOrderSql::from};
constexpr OrderQuery kAfter{&KeyOrderStatements::after, &KeyOrderSql::after};
constexpr OrderQuery kLast{&KeyOrderStatements::last, &KeyOrderSql::last};

constexpr SqlText kInsertSql =
    "INSERT INTO listem(number, title, package, artist) VALUES(?1, ?2, ?3, ?4)";
constexpr SqlText kUpdateSql =
    "UPDATE listem SET title = ?2, package = ?3, artist = ?4 WHERE number = ?1";
constexpr SqlText kRemoveSql = "DELETE FROM listem WHERE number = ?1";
constexpr SqlText kDuplicateSql =
    "SELECT EXISTS(SELECT 1 FROM listem WHERE title = ?2 AND number <> ?1) "
    "OR EXISTS(SELECT 1 FROM listem WHERE package = ?3 AND number <> ?1)";

constexpr SqlText kRollbackMode = "PRAGMA journal_mode = DELETE";
constexpr int kRollbackChanges = 3;
// The most the log grows to (48 pages and one change), and some to spare.
constexpr unsigned long long kRoomForLog = 320 * 1024;
constexpr int kMaxOpenFiles = 8;
KeyedFile* g_open_files[kMaxOpenFiles];

int KeyIndex(Key key) { return static_cast<int>(key) - 1; }

const char* FieldOf(const Listem& area, Key key) {
  return reinterpret_cast<const char*>(&area) + Declaration(key).offset;
}

// Open handles are listed so that the end of the run can close them.
bool Register(KeyedFile* file) {
  AtEnd(EndStage::kCloseFiles, CloseAllFiles);
  for (KeyedFile*& slot : g_open_files) {
    if (slot == nullptr) {
      slot = file;
      return true;
    }
  }
  return false;
}

void Unregister(KeyedFile* file) {
  for (KeyedFile*& slot : g_open_files)
    if (slot == file) slot = nullptr;
}

// The name of the engine's journal or log beside the file: `path` and
// `suffix`. False when it does not fit.
using SidePath = char[4096];
bool SideFile(const char* path, const char* suffix, SidePath& side) {
  int n = std::snprintf(side, sizeof side, "%s%s", path, suffix);
  return n > 0 && n < static_cast<int>(sizeof side);
}

// A write that fails because the file-size limit is reached does not always
// say so (the engine may see a short write), so the limit is looked at.
bool AtSizeLimit(const char* path) {
  rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return false;
  SidePath journal = "", log = "";
  SideFile(path, "-journal", journal);
  SideFile(path, "-wal", log);
  for (const char* file : {path, static_cast<const char*>(journal),
                           static_cast<const char*>(log)}) {
    struct stat st;
    if (stat(file, &st) == 0 &&
        static_cast<rlim_t>(st.st_size) + 65536 > limit.rlim_cur)
      return true;
  }
  return false;
}

// Sets an L-byte string to the next one in byte order; false when it is
// all 0xFF and has none.
bool Increment(unsigned char* bytes, std::size_t len) {
  for (std::size_t i = len; i-- > 0;) {
    if (bytes[i] != 0xFF) {
      ++bytes[i];
      return true;
    }
    bytes[i] = 0;
  }
  return false;
}

}  // namespace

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
  // Changes made in this run, and whether they now go through the
  // write-ahead log.
  int changes = 0;
  bool logging = false;

  // The end of the one second the open may wait, and of the current wait
  // for a lock.
  long long open_deadline_ms = 0;
  bool opening = true;
  long long wait_deadline_ms = 0;

  ~Impl() {
    FinalizeAll();
    sqlite3_close_v2(db);
  }

  void FinalizeAll() {
    for (KeyOrderStatements& order : orders)
      for (SqliteStmt* s : {&order.seek, &order.from, &order.after, &order.last})
        s->Finalize();
    for (SqliteStmt* s : {&insert, &update, &remove, &duplicates}) s->Finalize();
  }

  // The close of a handle that was open. An updater leaves a single file at
  // rest: the log is checkpointed and removed. A reader writes nothing.
  void Finish() {
    FinalizeAll();
    if (mode == Mode::kInput) return;
    if (logging) RunSql(db, kRollbackMode);
    RetireEmptiedJournal();
  }

  // A run killed while its rollback journal was emptied but not yet
  // removed leaves it behind. It is not hot, so the engine keeps it; a
  // change that ends as it began has the engine take the journal over, and
  // the close then removes it. Best effort, and only after such a kill.
  void RetireEmptiedJournal() const {
    SidePath journal;
    struct stat st;
    if (!journal_found || db == nullptr ||
        sqlite3_db_readonly(db, "main") == 1 ||
        !SideFile(path, "-journal", journal) || stat(journal, &st) != 0)
      return;
    RunSql(db,
           "BEGIN IMMEDIATE;"
           "UPDATE file_declaration SET record_length = record_length + 1;"
           "UPDATE file_declaration SET record_length = record_length - 1;"
           "COMMIT");
  }

  // A run's first changes commit through the rollback journal, four syncs
  // each. After that an updater writes through a write-ahead log: one sync
  // per change, as durable, for a dozen syncs to enter it and leave it at
  // the close. The file holds its exclusive lock, so the log index lives in
  // the process and no side file but the log is made.
  FileStatus BeforeChange() {
    Park();
    if (logging) {
      FoldLogWhenRoomIsShort();
      return kSuccess;
    }
    if (++changes <= kRollbackChanges) return kSuccess;
    errno = 0;
    int rc = RunSql(db, "PRAGMA journal_mode = WAL");
    if (rc != SQLITE_OK) return Engine(rc, errno);
    logging = true;
    return kSuccess;
  }

  FileStatus Engine(int rc, int step_errno = 0,
                    Phase phase = Phase::kOperation) const {
    int system_errno = db ? sqlite3_system_errno(db) : 0;
    if (system_errno == 0) system_errno = step_errno;
    FileStatus status = StatusFromSqlite(rc, system_errno, phase);
    if (status.Is("30") && (rc & 0xFF) == SQLITE_IOERR && AtSizeLimit(path))
      return kNoRoom;
    return status;
  }

  // `stmt` made ready with `sql`, or null with *status set.
  SqliteStmt* Ready(SqliteStmt& stmt, SqlText sql, FileStatus* status) {
    int rc = stmt.Ready(db, sql);
    if (rc != SQLITE_OK) {
      *status = Engine(rc);
      return nullptr;
    }
    return &stmt;
  }

  // Statement `query` of the order of `by`, ready, or null with *status.
  SqliteStmt* Ready(Key by, OrderQuery query, FileStatus* status) {
    int i = KeyIndex(by);
    return Ready(orders[i].*query.statement, kKeyOrderSql[i].*query.sql,
                 status);
  }

  void Park() {
    if (cursor != nullptr) cursor->Reset();
    cursor = nullptr;
  }

  // Copies the cursor's current row into `item`; false when a stored field
  // is not a byte string of its width (a damaged file).
  static bool CopyRow(sqlite3_stmt* s, Listem& item) {
    char* fields[] = {item.number, item.title, item.package, item.artist};
    const std::size_t widths[] = {sizeof item.number, sizeof item.title,
                                  sizeof item.package, sizeof item.artist};
    for (int i = 0; i < 4; ++i) {
      const void* bytes = sqlite3_column_blob(s, i);
      if (static_cast<std::size_t>(sqlite3_column_bytes(s, i)) != widths[i])
        return false;
      std::memcpy(fields[i], bytes, widths[i]);
    }
    return true;
  }

  // Steps the cursor: kSuccess with the row in `item`, kAtEnd, or a failure.
  FileStatus Step(Listem& item) {
    int rc = cursor->Step();
    if (rc == SQLITE_ROW)
      return CopyRow(cursor->get(), item) ? kSuccess : kIoFailure;
    int step_errno = cursor->step_errno();
    Park();
    return rc == SQLITE_DONE ? kAtEnd : Engine(rc, step_errno);
  }

  // Binds the key value and number of `item` as ?1 and ?2, from a copy
  // that stays put while the statement runs.
  void BindPlace(SqliteStmt* stmt, const Listem& item) {
    const KeyDeclaration& k = Declaration(key);
    place = item;
    stmt->BindBytes(1, FieldOf(place, key), static_cast<int>(k.length));
    stmt->BindBytes(2, place.number, sizeof place.number);
  }

  FileStatus ReadNext(Listem& area) {
    FileStatus status = kSuccess;
    switch (position) {
      case Position::kNone:
        return kNoReadPosition;
      case Position::kPending:
        if (cursor != nullptr) break;  // Start already stepped onto `last`
        if ((cursor = Ready(key, kFrom, &status)) == nullptr)
          return status;
        BindPlace(cursor, last);
        status = Step(last);
        break;
      case Position::kBeforeFirst:
        if ((cursor = Ready(Key::kNumber, kSeek, &status)) == nullptr)
          return status;
        cursor->BindBytes(1, "", 0);
        status = Step(last);
        break;
      case Position::kAfterItem:
        if (cursor == nullptr) {
          if ((cursor = Ready(key, kAfter, &status)) == nullptr) return status;
          BindPlace(cursor, last);
        }
        status = Step(last);
        break;
    }
    if (!status.Ok()) {
      position = Position::kNone;
      return status;
    }
    area = last;
    position = Position::kAfterItem;
    return kSuccess;
  }

  FileStatus Start(Key start_key, Rel rel, std::size_t len,
                   const Listem& area) {
    Park();
    position = Position::kNone;
    key = start_key;
    const KeyDeclaration& k = Declaration(key);
    if (len > k.length) len = k.length;
    std::memcpy(bound, FieldOf(area, key), len);
    // A key whose first len bytes are greater than v is one at or above the
    // next len-byte string after v.
    if (rel == Rel::kGreater && !Increment(bound, len)) return kNotFound;

    FileStatus status = kSuccess;
    if ((cursor = Ready(key, kSeek, &status)) == nullptr)
      return status;
    cursor->BindBytes(1, bound, static_cast<int>(len));
    status = Step(last);
    if (status.AtEnd()) return kNotFound;
    if (!status.Ok()) return status;
    if (rel == Rel::kEqual &&
        std::memcmp(FieldOf(last, key), FieldOf(area, key), len) != 0) {
      Park();
      return kNotFound;
    }
    position = Position::kPending;
    return kSuccess;
  }

  FileStatus StartLast(Key start_key) {
    Park();
    position = Position::kNone;
    key = start_key;
    FileStatus status = kSuccess;
    if ((cursor = Ready(key, kLast, &status)) == nullptr)
      return status;
    status = Step(last);
    // The next read seeks forward from this item, not on down this cursor.
    Park();
    if (status.AtEnd()) return kNotFound;
    if (!status.Ok()) return status;
    position = Position::kPending;
    return kSuccess;
  }

  // "02" when another item holds the same title or package.
  FileStatus Duplicates(const Listem& area, bool* duplicate) {
    FileStatus status = kSuccess;
    SqliteStmt* check = Ready(duplicates, kDuplicateSql, &status);
    if (check == nullptr) return status;
    check->BindBytes(1, area.number, sizeof area.number);
    check->BindBytes(2, area.title, sizeof area.title);
    check->BindBytes(3, area.package, sizeof area.package);
    int rc = check->Step();
    *duplicate = rc == SQLITE_ROW && sqlite3_column_int(check->get(), 0) != 0;
    check->Reset();
    return rc == SQLITE_ROW ? kSuccess : Engine(rc, check->step_errno());
  }

  // On a disk with less room than the log may take, the log is folded into
  // the file and cut back before each change: the file can still grow into
  // the room the log held, so a nearly full disk takes changes until it is
  // really full. Best effort: a change that still finds no room says so.
  void FoldLogWhenRoomIsShort() {
    struct statvfs disk;
    if (statvfs(path, &disk) != 0 ||
        static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize >=
            kRoomForLog)
      return;
    sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr,
                              nullptr);
  }

  // A change that finds no room while it goes through the log has the log
  // folded into the file and cut back, and is tried once more.
  template <typename Change>
  FileStatus WithRoom(Change change) {
    FileStatus status = change();
    if (!status.Is("24") || !logging) return status;
    Park();
    if (sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_TRUNCATE,
                                  nullptr, nullptr) != SQLITE_OK)
      return status;
    return change();
  }

  // Adds `area` (`replace` false) or replaces the item with its number.
  FileStatus Store(bool replace, const Listem& area) {
    return WithRoom([&] { return StoreOnce(replace, area); });
  }
  FileStatus Remove(const Listem& area) {
    return WithRoom([&] { return RemoveOnce(area); });
  }

  // Runs an insert or update of the whole item: one durable transaction.
  FileStatus StoreOnce(bool replace, const Listem& area) {
    FileStatus status = BeforeChange();
    if (!status.Ok()) return status;
    bool duplicate = false;
    status = Duplicates(area, &duplicate);
    if (!status.Ok()) return status;
    SqliteStmt* stmt = replace ? Ready(update, kUpdateSql, &status)
                               : Ready(insert, kInsertSql, &status);
    if (stmt == nullptr) return status;
    stmt->BindBytes(1, area.number, sizeof area.number);
    stmt->BindBytes(2, area.title, sizeof area.title);
    stmt->BindBytes(3, area.package, sizeof area.package);
    stmt->BindBytes(4, area.artist, sizeof area.artist);
    int rc = stmt->Step();
    stmt->Reset();
    if (rc == SQLITE_CONSTRAINT_PRIMARYKEY) return kDuplicateKey;
    if (rc != SQLITE_DONE) return Engine(rc, stmt->step_errno());
    if (replace && sqlite3_changes(db) == 0) return kNotFound;
    return duplicate ? kDuplicateAlternate : kSuccess;
  }

  FileStatus RemoveOnce(const Listem& area) {
    FileStatus status = BeforeChange();
    if (!status.Ok()) return status;
    SqliteStmt* stmt = Ready(remove, kRemoveSql, &status);
    if (stmt == nullptr) return status;
    stmt->BindBytes(1, area.number, sizeof area.number);
    int rc = stmt->Step();
    stmt->Reset();
    if (rc != SQLITE_DONE) return Engine(rc, stmt->step_errno());
    return sqlite3_changes(db) == 0 ? kNotFound : kSuccess;
  }
};

namespace {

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

long long NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

// A short pause of varying length, so that programs that started together
// do not keep meeting each other.
void PauseBriefly() {
  static unsigned spread = static_cast<unsigned>(getpid());
  spread = spread * 1103515245u + 12345u;
  usleep(1000 + (spread >> 16) % 7000);
}

// Waits for a lock that another program holds. During the open only
// briefly: an engine that holds on to a shared lock while it waits for
// more could wait for ever on another that does the same, so the open lets
// go of the file and tries again (KeyedFile::Open). A lock met later is
// waited for a second.
int WaitForLock(void* context, int attempt) {
  auto* impl = static_cast<KeyedFile::Impl*>(context);
  long long now = NowMs();
  if (attempt == 0)
    impl->wait_deadline_ms = now + (impl->opening ? 20 : 1000);
  long long deadline = impl->wait_deadline_ms;
  if (impl->opening && impl->open_deadline_ms < deadline)
    deadline = impl->open_deadline_ms;
  if (now >= deadline) return 0;
  PauseBriefly();
  return 1;
}

FileStatus Exec(sqlite3* db, SqlText sql) {
  int rc = RunSql(db, sql);
  return StatusFromSqlite(rc, sqlite3_system_errno(db), Phase::kOpen);
}

// Opens the engine on the existing file and sets it up: exclusive locking
// mode keeps every lock from the first use to the close. A small page
// cache keeps every program's memory flat: the listings read pages once,
// in order, and a change touches only a few. The log is folded into the
// file every 48 pages and then cut back, so it stays under 256 KiB.
FileStatus Connect(const FilePlace& place, KeyedFile::Impl* impl) {
  GuardEngineOpens(place.st);
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX |
              SQLITE_OPEN_EXRESCODE;
  int rc = sqlite3_open_v2(place.real, &impl->db, flags, nullptr);
  if (rc != SQLITE_OK) {
    int err = impl->db ? sqlite3_system_errno(impl->db) : 0;
    sqlite3_close_v2(impl->db);
    impl->db = nullptr;
    FileStatus status = StatusFromErrno(err);
    return status.Is("30") ? StatusFromSqlite(rc, err, Phase::kOpen) : status;
  }
  sqlite3* db = impl->db;
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_busy_handler(db, WaitForLock, impl);
  return Exec(db,
              "PRAGMA synchronous = FULL;"
              "PRAGMA cache_size = -256;"
              "PRAGMA cell_size_check = ON;"
              "PRAGMA wal_autocheckpoint = 48;"
              "PRAGMA journal_size_limit = 262144;"
              "PRAGMA locking_mode = EXCLUSIVE");
}

// The first look at the file lets the engine recover a run that was
// killed: a hot journal is rolled back, and a log is folded into the file
// and removed (the file is put back in rollback mode), which takes the
// file alone for a moment. A file that cannot be written is read as it is.
FileStatus Recover(sqlite3* db) {
  SqliteStmt mode;
  int rc = mode.Ready(db, "PRAGMA journal_mode");
  if (rc == SQLITE_OK) rc = mode.Step();
  if (rc != SQLITE_ROW)
    return StatusFromSqlite(rc, mode.step_errno(), Phase::kOpen);
  const unsigned char* name = sqlite3_column_text(mode.get(), 0);
  bool logging = name != nullptr &&
                 std::strcmp(reinterpret_cast<const char*>(name), "wal") == 0;
  mode.Finalize();
  if (!logging || sqlite3_db_readonly(db, "main") == 1) return kSuccess;
  return Exec(db, kRollbackMode);
}

// A reader lets go of whatever lock the recovery left it (the file alone)
// and takes the shared lock that it keeps to the close.
FileStatus ShareWithReaders(sqlite3* db) {
  FileStatus status = Exec(db, "PRAGMA locking_mode = NORMAL");
  if (status.Ok()) status = Exec(db, "PRAGMA schema_version");
  if (status.Ok()) status = Exec(db, "PRAGMA locking_mode = EXCLUSIVE");
  return status;
}

// Checks that the open file is a catalogue: "00", "39", or the engine's
// failure ("61" when the lock could not be had).
FileStatus Check(sqlite3* db) {
  int rc = SQLITE_OK;
  switch (CheckCatalogue(db, &rc)) {
    case SchemaCheck::kCatalogue:
      return kSuccess;
    case SchemaCheck::kNotCatalogue:
      return kNotCatalogue;
    case SchemaCheck::kEngineError:
      break;
  }
  return StatusFromSqlite(rc, sqlite3_system_errno(db), Phase::kOpen);
}

// Checks, in one transaction that takes the file alone and keeps it so,
// that it is a catalogue; an open for output also empties it.
FileStatus CheckAlone(sqlite3* db, bool empty) {
  FileStatus status = Exec(db, "BEGIN EXCLUSIVE");
  if (!status.Ok()) return status;
  status = Check(db);
  if (status.Ok() && empty) status = Exec(db, "DELETE FROM listem");
  if (status.Ok()) return Exec(db, "COMMIT");
  Exec(db, "ROLLBACK");
  return status;
}

// An open for output finds no file, or one that is not a catalogue. Only a
// regular file with no other link is replaced, once its bytes, read in
// full, are found not to be a sound catalogue; a link's target or a file
// with other links is never touched ("37"). "00" with *again when the
// place changed: a new catalogue is there, or another program was first.
FileStatus MakeCatalogue(const char* path, const FilePlace& place,
                         bool* again) {
  *again = true;
  FileStatus status = kSuccess;
  if (place.exists) {
    if (!place.replaceable) return kReadOnly;
    bool changed = false, catalogue = false;
    status = JudgeInFull(path, place.st, &changed, &catalogue);
    if (status.Ok() && !changed && catalogue)
      return kIoFailure;  // the engine could not read what is a catalogue
    if (status.Ok() && !changed)
      status = RemoveReplaced(path, place.st, &changed);
    if (!status.Ok() || changed) return status;
  }
  bool taken = false;
  return PlaceFreshCatalogue(path, &taken);
}

constexpr int kOpenAttempts = 4;

// A handle's engine state, or null when memory has run out. Not operator
// new: its nothrow form still throws inside when memory is short, and the
// run would abort instead of ending with "30".
KeyedFile::Impl* NewImpl() {
  void* memory = std::malloc(sizeof(KeyedFile::Impl));
  return memory == nullptr ? nullptr : new (memory) KeyedFile::Impl;
}

void DeleteImpl(KeyedFile::Impl* impl) {
  impl->~Impl();
  std::free(impl);
}

}  // namespace

KeyedFile::KeyedFile(OnFailure on_failure, const char* path)
    : on_failure_(on_failure), path_(path) {}

KeyedFile::~KeyedFile() {
  if (impl_ != nullptr) {
    Unregister(this);
    impl_->Finish();
    DeleteImpl(impl_);
  }
}

FileStatus KeyedFile::Gate(FileStatus status, CallSite site) {
  status_ = status;
  if (on_failure_ == OnFailure::kEndRun && !status.HandedBack())
    FatalFileError(status, site);
  return status;
}

// One attempt at the open: look at the place, start the engine on it, let
// it recover a killed run, take the lock the mode needs and check the file.
// An open for output that finds no catalogue makes one and sets *again.
FileStatus KeyedFile::OpenOnce(Mode mode, Impl* impl, bool* again) {
  *again = false;
  Access access = mode == Mode::kInput         ? Access::kRead
                  : mode == Mode::kInputOutput ? Access::kUpdate
                                               : Access::kCreate;
  FilePlace place;
  FileStatus status = LookAt(path_, access, &place);
  if (status.Ok() && !place.exists) {
    // Side files are judged against the catalogue this open would make.
    place.st.st_uid = geteuid();
    place.st.st_gid = getegid();
    place.st.st_mode = S_IFREG | 0644;
    if (!SideFilesTrusted(place.real, place.st)) return kNotCatalogue;
    return MakeCatalogue(path_, place, again);
  }
  // Checked again as the engine opens each one.
  if (status.Ok() && !SideFilesTrusted(place.real, place.st))
    return kNotCatalogue;
  if (status.Ok()) status = Connect(place, impl);
  SidePath journal;
  struct stat journal_st;
  impl->journal_found = SideFile(place.real, "-journal", journal) &&
                        stat(journal, &journal_st) == 0;
  if (status.Ok()) status = Recover(impl->db);
  if (status.Ok() && mode != Mode::kInput &&
      sqlite3_db_readonly(impl->db, "main") == 1)
    status = kReadOnly;
  // Updaters search by title: a larger cache keeps the index's upper pages.
  if (status.Ok() && mode == Mode::kInputOutput)
    status = Exec(impl->db, "PRAGMA cache_size = -1024");
  if (status.Ok() && mode == Mode::kInput) {
    status = ShareWithReaders(impl->db);
    if (status.Ok()) status = Check(impl->db);  // the shared lock, kept
  } else if (status.Ok()) {
    status = CheckAlone(impl->db, mode == Mode::kOutput);
  }
  if (status.Is("39") && mode == Mode::kOutput && !UntrustedSideFileMet()) {
    // Not a catalogue at all. The engine lets go of the file first.
    sqlite3_close_v2(impl->db);
    impl->db = nullptr;
    return MakeCatalogue(path_, place, again);
  }
  return status;
}

FileStatus KeyedFile::Open(Mode mode, CallSite site) {
  if (impl_ != nullptr) return Gate(kAlreadyOpen, site);
  if (!Register(this)) return Gate(kIoFailure, site);  // too many
  StartEngine();  // before any use of the engine, a new catalogue's too
  // Within one second in all, however often the file was busy or the
  // place changed under this open.
  long long deadline = NowMs() + 1000;
  FileStatus status = kLockConflict;
  for (int attempt = 0; NowMs() < deadline && attempt < kOpenAttempts;) {
    Impl* impl = NewImpl();
    if (impl == nullptr) {
      status = kIoFailure;  // out of memory
      break;
    }
    impl->path = path_;
    impl->mode = mode;
    impl->open_deadline_ms = deadline;
    bool again = false;
    status = OpenOnce(mode, impl, &again);
    if (status.Ok() && !again && impl->db != nullptr) {
      impl->opening = false;
      impl_ = impl;
      return Gate(kSuccess, site);
    }
    DeleteImpl(impl);  // lets go of every lock
    if (status.Is("61")) {
      PauseBriefly();
      continue;
    }
    if (!status.Ok()) break;
    status = kLockConflict;  // the place kept changing under this open
    ++attempt;
  }
  Unregister(this);
  return Gate(status, site);
}

FileStatus KeyedFile::Close(CallSite site) {
  if (impl_ == nullptr) return Gate(kNotOpen, site);
  impl_->Finish();
  DeleteImpl(impl_);
  impl_ = nullptr;
  Unregister(this);
  return Gate(kSuccess, site);
}

FileStatus KeyedFile::ReadNext(Listem& area, CallSite site) {
  if (impl_ == nullptr || impl_->mode == Mode::kOutput)
    return Gate(kReadNotAllowed, site);
  return Gate(impl_->ReadNext(area), site);
}

FileStatus KeyedFile::Start(Key key, Rel rel, std::size_t len,
                            const Listem& area, CallSite site) {
  if (impl_ == nullptr || impl_->mode == Mode::kOutput)
    return Gate(kReadNotAllowed, site);
  return Gate(impl_->Start(key, rel, len, area), site);
}

FileStatus KeyedFile::StartLast(Key key, CallSite site) {
  if (impl_ == nullptr || impl_->mode == Mode::kOutput)
    return Gate(kReadNotAllowed, site);
  return Gate(impl_->StartLast(key), site);
}

FileStatus KeyedFile::Write(const Listem& area, CallSite site) {
  if (impl_ == nullptr || impl_->mode == Mode::kInput)
    return Gate(kWriteNotAllowed, site);
  return Gate(impl_->Store(false, area), site);
}

FileStatus KeyedFile::Rewrite(const Listem& area, CallSite site) {
  if (impl_ == nullptr || impl_->mode != Mode::kInputOutput)
    return Gate(kUpdateNotAllowed, site);
  return Gate(impl_->Store(true, area), site);
}

FileStatus KeyedFile::Delete(const Listem& area, CallSite site) {
  if (impl_ == nullptr || impl_->mode != Mode::kInputOutput)
    return Gate(kUpdateNotAllowed, site);
  return Gate(impl_->Remove(area), site);
}

void CloseAllFiles() {
  for (KeyedFile*& slot : g_open_files) {
    if (slot == nullptr) continue;
    KeyedFile* file = slot;
    slot = nullptr;
    file->impl_->Finish();
    DeleteImpl(file->impl_);
    file->impl_ = nullptr;
  }
}

}  // namespace catalogue
