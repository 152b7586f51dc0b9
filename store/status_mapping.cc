#include "status_mapping.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

#include "file/file_side_files.h"
#include "file/file_size_limit.h"

namespace catalogue {
namespace {

// A failed system call of the store's own: no room "24", a missing file
// "35", no permission or a read-only file system "37", anything else "30".
FileStatus FromErrno(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kNoRoom;
    case ENOENT:
      return kMissing;
    case EACCES:
    case EPERM:
    case EROFS:
      return kReadOnly;
    default:
      return kIoFailure;
  }
}

// As FromErrno, for a file the store makes or replaces itself: a missing
// name there is no missing catalogue.
FileStatus FromErrnoMaking(int err) {
  FileStatus status = FromErrno(err);
  return status == kMissing ? kIoFailure : status;
}

// Not being able to look at the file is never "35" or "24".
FileStatus CannotLook(int err) {
  return FromErrno(err) == kReadOnly ? kReadOnly : kIoFailure;
}

bool Succeeded(int rc) {
  return (rc & 0xFF) == SQLITE_OK || (rc & 0xFF) == SQLITE_ROW ||
         (rc & 0xFF) == SQLITE_DONE;
}

FileStatus FromSqlite(int rc, int system_errno, bool at_open) {
  if (Succeeded(rc)) return kSuccess;
  // Whatever the engine made of it, a planted side file is not honoured.
  if (UntrustedSideFileMet()) return kNotCatalogue;
  switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return kLockConflict;
    case SQLITE_FULL:
      return kNoRoom;
    case SQLITE_IOERR:
      // A full disk and the file-size limit can arrive as write errors.
      if (system_errno == ENOSPC || system_errno == EFBIG ||
          system_errno == EDQUOT)
        return kNoRoom;
      return kIoFailure;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_FORMAT:
    case SQLITE_SCHEMA:
      return at_open ? kNotCatalogue : kIoFailure;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return at_open ? kReadOnly : kIoFailure;
    default:
      return kIoFailure;
  }
}

}  // namespace

FileStatus StatusOf(Finding finding) {
  switch (finding) {
    case Finding::kNotCatalogue:
    case Finding::kSideFileUntrusted:
      return kNotCatalogue;
    case Finding::kEngineReadOnly:
    case Finding::kNotReplaceable:
      return kReadOnly;
    case Finding::kDamagedField:
    case Finding::kTooManyOpen:
    case Finding::kOutOfMemory:
      return kIoFailure;
    case Finding::kLockNotHad:
      return kLockConflict;
    case Finding::kNoCatalogueThere:
      return kMissing;
    case Finding::kRoleMayNotChange:
      return kReadOnly;
  }
  return kIoFailure;
}

FileStatus StatusOf(const PlaceFinding& finding, Access access) {
  bool create = access == Access::kCreate;
  switch (finding.what) {
    case PlaceFinding::kFound:
      return kSuccess;
    case PlaceFinding::kAbsent:
      return kMissing;  // never created by input or input-output
    case PlaceFinding::kCannotLook:
      return CannotLook(finding.err);
    case PlaceFinding::kNameTooLong:
      return kIoFailure;
    case PlaceFinding::kUnwritable:
    case PlaceFinding::kUnreadable:
      return kReadOnly;
    case PlaceFinding::kLinkToNothing:
      return create ? kReadOnly : kMissing;  // a link is never made through
    case PlaceFinding::kLinkLoop:
      return kNotCatalogue;
    case PlaceFinding::kNotRegular:
      return create ? kReadOnly : kNotCatalogue;  // never replaced
  }
  return kIoFailure;
}

FileStatus StatusOf(const Judgement& judgement) {
  switch (judgement.what) {
    case Judgement::kNotSound:
    case Judgement::kChanged:
      return kSuccess;
    case Judgement::kSound:  // the engine could not read what is a catalogue
    case Judgement::kCannotRead:
      return kIoFailure;
    case Judgement::kCannotOpen:
      return CannotLook(judgement.err);
  }
  return kIoFailure;
}

FileStatus StatusOfSystemError(int err, Doing doing) {
  if (err == 0) return kSuccess;
  switch (doing) {
    case Doing::kMaking:
      return err == EEXIST ? kSuccess : FromErrnoMaking(err);
    case Doing::kReplacing:
      // What this user may not remove is read-only to it.
      return FromErrnoMaking(err) == kIoFailure ? kIoFailure : kReadOnly;
  }
  return kIoFailure;
}

FileStatus StatusOfSqlite(int rc, int system_errno, Phase phase,
                          const char* path) {
  switch (phase) {
    case Phase::kConnect: {
      FileStatus status = FromErrno(system_errno);
      return status == kIoFailure ? FromSqlite(rc, system_errno, true)
                                  : status;
    }
    case Phase::kOpen:
      return FromSqlite(rc, system_errno, true);
    case Phase::kOperation:
      break;
  }
  if (rc == SQLITE_CONSTRAINT_PRIMARYKEY) return kDuplicateKey;
  FileStatus status = FromSqlite(rc, system_errno, false);
  // A write that fails at the file-size limit does not always say so (the
  // engine may see a short write), so the limit is looked at.
  if (status == kIoFailure && (rc & 0xFF) == SQLITE_IOERR && AtSizeLimit(path))
    return kNoRoom;
  return status;
}

FileStatus StatusFromServer(const char* sqlstate, bool connection_lost,
                            Phase phase) {
  if (connection_lost || sqlstate == nullptr || std::strlen(sqlstate) != 5)
    return kIoFailure;
  auto is = [sqlstate](const char* code) {
    return std::strncmp(sqlstate, code, std::strlen(code)) == 0;
  };
  if (is("23505")) return kDuplicateKey;
  if (is("53100")) return kNoRoom;  // disk full
  if (is("28") || is("42501") || is("25006")) return kReadOnly;
  if (is("3D000") || is("3F000")) return kMissing;  // no database, schema
  if (is("42P01")) return phase == Phase::kOpen ? kMissing : kIoFailure;
  // At the open: a name the catalogue needs taken by something else, or a
  // table of its name with other columns.
  if (is("42P07") || is("42703") || is("42804"))
    return phase == Phase::kOpen ? kNotCatalogue : kIoFailure;
  // Another session's lock on a row or table, a deadlock, a conflict of
  // snapshots: held by another program.
  if (is("55P03") || is("40001") || is("40P01"))
    return phase == Phase::kOpen ? kLockConflict : kIoFailure;
  return kIoFailure;  // 08 connection, 57P shutdown, 53200 memory, others
}

FileStatus StatusOfLogin(const char* message, bool needs_password) {
  if (needs_password) return kReadOnly;
  auto says = [message](const char* words) {
    return std::strstr(message, words) != nullptr;
  };
  if (says("authentication failed") || says("no pg_hba.conf entry") ||
      says("permission denied") || says("not permitted to log in") ||
      (says("role \"") && says("does not exist")))
    return kReadOnly;
  if (says("database \"") && says("does not exist")) return kMissing;
  return kIoFailure;
}

FileStatus StatusOfCall(Call call, bool open, KeyedFile::Mode mode) {
  using Mode = KeyedFile::Mode;
  switch (call) {
    case Call::kOpen:
      return open ? kAlreadyOpen : kSuccess;
    case Call::kClose:
      return open ? kSuccess : kNotOpen;
    case Call::kRead:
      return open && mode != Mode::kOutput ? kSuccess : kReadNotAllowed;
    case Call::kWrite:
      return open && mode != Mode::kInput ? kSuccess : kWriteNotAllowed;
    case Call::kUpdate:
      return open && mode == Mode::kInputOutput ? kSuccess : kUpdateNotAllowed;
  }
  return kIoFailure;
}

}  // namespace catalogue
