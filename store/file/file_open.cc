// The open of the SQLite file, as its steps: look at the place, decide
// that the file is a catalogue without changing it, start the engine on
// it, let it recover a killed run, take the lock the mode needs and check
// the file under it; an open for output makes a catalogue where it finds
// none.
#include <unistd.h>

#include <cstring>

#include "catalogue_kind.h"
#include "file/file_catalogue.h"
#include "file/file_connection.h"
#include "file/file_declaration_bytes.h"
#include "file/file_first_look.h"
#include "file/file_fresh.h"
#include "file/file_open_checks.h"
#include "file/file_schema.h"
#include "file/file_side_files.h"
#include "file/file_sql.h"
#include "file/file_statement.h"
#include "file/file_status.h"
#include "lock_wait.h"
#include "status_mapping.h"

namespace catalogue {
namespace {

using Mode = KeyedFile::Mode;

// However often the file was busy, at most this many times a changed place.
constexpr int kOpenAttempts = 4;

Access AccessFor(Mode mode) {
  return mode == Mode::kInput         ? Access::kRead
         : mode == Mode::kInputOutput ? Access::kUpdate
                                      : Access::kCreate;
}

// The first look of the engine at a catalogue lets it recover a run that
// was killed: a hot journal is rolled back in place. A catalogue that an
// earlier version left in write-ahead log mode (`logged`) is read first
// while the connection holds it alone, so the log's index is kept in this
// process and no -shm file is made; then its log is folded in and removed
// and it is put back in rollback mode. Only one who may write the file can
// do that: to anyone else it is read-only.
FileStatus Recover(sqlite3* db, bool logged) {
  if (!logged) return kSuccess;
  if (sqlite3_db_readonly(db, "main") == 1)
    return StatusOfFinding(Finding::kEngineReadOnly);
  FileStatus status = ExecAtOpen(db, kReadSchemaSql);
  if (status.Ok()) status = ExecAtOpen(db, kRollbackModeSql);
  return status;
}

// Decides, before the engine may change anything, that the file is a
// catalogue: "39" for what is not, and the file is left as it is. *look
// holds what was found; its header is kept only when the look was made on
// the file `place` names.
FileStatus LookFirst(const FilePlace& place, FirstLook* found) {
  GuardEngineOpens(place.st);
  FirstLook& look = *found = LookWithoutWriting(place.real);
  if (!EngineLastOpened(place.st)) std::memset(look.header, 0, sizeof look.header);
  switch (look.what) {
    case FirstLook::kCatalogue:
      return kSuccess;
    case FirstLook::kNotCatalogue:
      return StatusOfFinding(Finding::kNotCatalogue);
    case FirstLook::kEngineError:
      break;
  }
  return StatusOfSqlite(look.rc, look.system_errno, Phase::kConnect, nullptr);
}

// A file that is not a catalogue is replaced only when nothing stands
// beside it: the engine would apply a journal or log found there to the
// new catalogue.
bool SideFileBeside(const char* real_path) {
  for (const char* suffix : kSideSuffixes) {
    SidePath side;
    struct stat st;
    if (!SideFileName(real_path, suffix, side) || lstat(side, &st) == 0)
      return true;
  }
  return false;
}

// Checks that the open file is a catalogue.
FileStatus Check(sqlite3* db) {
  int rc = SQLITE_OK;
  SchemaCheck check = CheckCatalogue(db, &rc);
  if (check == SchemaCheck::kNotCatalogue)
    return StatusOfFinding(Finding::kNotCatalogue);
  return StatusOfSqlite(rc, sqlite3_system_errno(db), Phase::kOpen, nullptr);
}

// Under the lock: the file the engine has open is the one the first look
// found to be a catalogue, with the same header, so with no change
// committed since (each commit counts in the header); else it is checked
// again in full. `looked` is the look's header, all zero when unknown.
FileStatus CheckUnderLock(sqlite3* db, const unsigned char (&looked)[100],
                          const FilePlace& place) {
  unsigned char now[100];
  static constexpr unsigned char kUnknown[100] = {};
  if (std::memcmp(looked, kUnknown, sizeof looked) != 0 &&
      EngineLastOpened(place.st) && ReadHeader(db, now) == SQLITE_OK &&
      std::memcmp(now, looked, sizeof now) == 0)
    return kSuccess;
  return Check(db);
}

// A reader lets go of whatever lock the recovery left it (the file alone),
// takes the shared lock that it keeps to the close, and checks the file.
FileStatus ShareAndCheck(sqlite3* db, const unsigned char (&looked)[100],
                         const FilePlace& place) {
  FileStatus status = ExecAtOpen(db, kLockModeNormalSql);
  if (status.Ok()) status = ExecAtOpen(db, kReadSchemaSql);
  if (status.Ok()) status = ExecAtOpen(db, kLockModeExclusiveSql);
  if (status.Ok()) status = ExecAtOpen(db, kReadSchemaSql);  // the lock, kept
  if (status.Ok()) status = CheckUnderLock(db, looked, place);
  return status;
}

// Checks, in one transaction that takes the file alone and keeps it so,
// that it is a catalogue. An open for output empties it with its first
// change (file_emptying.cc).
FileStatus CheckAlone(sqlite3* db, const unsigned char (&looked)[100],
                      const FilePlace& place) {
  FileStatus status = ExecAtOpen(db, "BEGIN EXCLUSIVE");
  if (!status.Ok()) return status;
  status = CheckUnderLock(db, looked, place);
  if (status.Ok()) return ExecAtOpen(db, "COMMIT");
  ExecAtOpen(db, "ROLLBACK");
  return status;
}

FileStatus LockAndCheck(Mode mode, sqlite3* db,
                        const unsigned char (&looked)[100],
                        const FilePlace& place) {
  if (mode == Mode::kInput) return ShareAndCheck(db, looked, place);
  return CheckAlone(db, looked, place);
}

// An open for output that found what is not a catalogue at all replaces
// it; one refused for a planted side file does not.
bool NoCatalogueToReplace(FileStatus status, Mode mode) {
  return status == kNotCatalogue && mode == Mode::kOutput &&
         !UntrustedSideFileMet();
}

// An open for output finds no file, or one that is not a catalogue. Only a
// regular file with no other link is replaced, once its bytes, read in
// full, are found not to be a sound catalogue; a link's target or a file
// with other links is never touched. "00" when a new catalogue is there,
// or when another program was first: the open looks again.
FileStatus MakeCatalogue(const char* path, const FilePlace& place) {
  if (place.exists) {
    if (!place.replaceable) return StatusOfFinding(Finding::kNotReplaceable);
    Judgement judgement = JudgeInFull(path, place.st);
    if (judgement.what != Judgement::kNotSound) return StatusOfJudgement(judgement);
    bool changed = false;
    int err = RemoveReplaced(path, place.st, &changed);
    if (err != 0 || changed)
      return StatusOfSystemError(err, Doing::kReplacing);
  }
  return StatusOfSystemError(PlaceFreshCatalogue(path), Doing::kMaking);
}

// Where no file is, the side files are judged against the catalogue this
// open would make, then it is made.
FileStatus MakeWhereNoneIs(const char* path, FilePlace place, bool* again) {
  place.st.st_uid = geteuid();
  place.st.st_gid = getegid();
  place.st.st_mode = S_IFREG | 0644;
  if (!SideFilesTrusted(place.real, place.st))
    return StatusOfFinding(Finding::kSideFileUntrusted);
  *again = true;
  return MakeCatalogue(path, place);
}

}  // namespace

// One attempt: "00" with *again when the place changed, a new catalogue
// made or another program first.
FileStatus FileCatalogue::Open(bool* again) {
  FileStatus status = OpenOnce(again);
  if (status.Ok() && db_ == nullptr) *again = true;  // nothing was opened
  if (status.Ok() && !*again) lock_wait_.opening = false;
  return status;
}

FileStatus FileCatalogue::OpenOnce(bool* again) {
  *again = false;
  Access access = AccessFor(mode_);
  FilePlace place;
  FileStatus status = StatusOfPlace(LookAt(path_, access, &place), access);
  if (status.Ok() && !place.exists)
    return MakeWhereNoneIs(path_, place, again);
  // Checked again as the engine opens each one.
  if (status.Ok() && !SideFilesTrusted(place.real, place.st))
    return StatusOfFinding(Finding::kSideFileUntrusted);
  bool looked_foreign = false;
  FirstLook look{FirstLook::kNotCatalogue};
  if (status.Ok() && !LookAsBytes(place, &look)) {
    status = LookFirst(place, &look);
    looked_foreign = status == kNotCatalogue;
    if (status.Ok()) status = Connect(place, &lock_wait_, &db_);
  }
  if (status.Ok()) status = StartEngineOn(place, look.logged);
  if (status.Ok())
    status = LockAndCheck(mode_, db_.get(), look.header, place);
  if (status.Ok()) {
    dev_ = place.st.st_dev;
    ino_ = place.st.st_ino;
    emptying_ = mode_ == Mode::kOutput;
  }
  if (!NoCatalogueToReplace(status, mode_)) return status;
  if (looked_foreign && SideFileBeside(place.real))
    return StatusOfFinding(Finding::kNotReplaceable);
  // The engine lets go of the file first.
  db_.reset();
  *again = true;
  return MakeCatalogue(path_, place);
}

// The first look made through this handle's own connection, before the
// engine has read anything but the header: the file's header and
// declaration read as bytes through the engine's handle on it. True, with
// *look a catalogue's, when they show one in rollback mode; otherwise the
// connection is closed again and the look is left to LookFirst.
bool FileCatalogue::LookAsBytes(const FilePlace& place, FirstLook* look) {
  GuardEngineOpens(place.st);
  bool logged = false;
  if (Connect(place, &lock_wait_, &db_).Ok() && EngineLastOpened(place.st) &&
      ReadHeader(db_.get(), look->header) == SQLITE_OK &&
      CatalogueHeader(look->header, &logged) && !logged &&
      DeclarationInBytes(EngineFile(db_.get()), look->header)) {
    look->what = FirstLook::kCatalogue;
    return true;
  }
  db_.reset();
  std::memset(look->header, 0, sizeof look->header);
  return false;
}

// With the engine open on the file at `place`: notes whether a journal
// stands beside it, lets the engine recover (`logged`: an earlier
// version's log mode) and takes what the mode needs.
FileStatus FileCatalogue::StartEngineOn(const FilePlace& place, bool logged) {
  FileStatus status = kSuccess;
  SidePath journal;
  struct stat journal_st;
  journal_found_ = SideFileName(place.real, "-journal", journal) &&
                   stat(journal, &journal_st) == 0;
  if (status.Ok()) status = Recover(db_.get(), logged);
  if (status.Ok()) status = SetUpConnection(db_.get());
  if (status.Ok()) status = TakeAccess(mode_, db_.get());
  return status;
}

// Within one second in all, however often the file was busy or the place
// changed under this open; a place that changed (a new catalogue made,
// after a file of any size was read through) is looked at once more even
// when that second has run out, with no more wait for a lock. Every failed
// attempt lets go of every lock.
FileStatus OpenFileCatalogue(const char* path, Mode mode,
                             std::unique_ptr<CatalogueKind>* kind) {
  StartEngine();  // before any use of the engine, a new catalogue's too
  FileStatus held = kSuccess;
  if (FileCatalogue::TakeHeld(path, mode, kind, &held)) return held;
  long long deadline = NowMs() + 1000;
  FileStatus status = StatusOfFinding(Finding::kLockNotHad);
  bool look_again = false;
  for (int attempt = 0;
       (NowMs() < deadline || look_again) && attempt < kOpenAttempts;) {
    std::unique_ptr<FileCatalogue> file =
        NewKind<FileCatalogue>(path, mode, deadline);
    if (file == nullptr) return StatusOfFinding(Finding::kOutOfMemory);
    bool again = false;
    status = file->Open(&again);
    if (status.Ok() && !again) {
      *kind = std::move(file);
      return kSuccess;
    }
    file.reset();  // lets go of every lock before the next try
    look_again = false;
    if (status == kLockConflict) {
      PauseBriefly();
      continue;
    }
    if (!status.Ok()) break;
    status = StatusOfFinding(Finding::kLockNotHad);  // the place kept changing
    look_again = true;
    ++attempt;
  }
  return status;
}

}  // namespace catalogue
