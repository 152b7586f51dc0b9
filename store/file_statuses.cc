#include "file_statuses.h"

#include <sqlite3.h>

#include <cerrno>

#include "side_files.h"
#include "size_limit.h"

namespace catalogue {
namespace {

// As StatusFromErrno, for a file the store makes or replaces itself: a
// missing name there is no missing catalogue.
FileStatus FromErrnoMaking(int err) {
  FileStatus status = StatusFromErrno(err);
  return status.Is("35") ? kIoFailure : status;
}

// Not being able to look at the file is never "35" or "24".
FileStatus CannotLook(int err) {
  return StatusFromErrno(err).Is("37") ? kReadOnly : kIoFailure;
}

}  // namespace

FileStatus StatusFromSqlite(int rc, int system_errno, Phase phase) {
  bool at_open = phase == Phase::kOpen;
  // Whatever the engine made of it, a planted side file is not honoured.
  if ((rc & 0xFF) != SQLITE_OK && (rc & 0xFF) != SQLITE_ROW &&
      (rc & 0xFF) != SQLITE_DONE && UntrustedSideFileMet())
    return kNotCatalogue;
  switch (rc & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return kSuccess;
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

FileStatus StatusOfOperation(int rc, int system_errno, const char* path) {
  if (rc == SQLITE_CONSTRAINT_PRIMARYKEY) return kDuplicateKey;
  FileStatus status = StatusFromSqlite(rc, system_errno, Phase::kOperation);
  // A write that fails at the file-size limit does not always say so (the
  // engine may see a short write), so the limit is looked at.
  if (status.Is("30") && (rc & 0xFF) == SQLITE_IOERR && AtSizeLimit(path))
    return kNoRoom;
  return status;
}

FileStatus StatusOfEngineOpen(int rc, int system_errno) {
  FileStatus status = StatusFromErrno(system_errno);
  return status.Is("30") ? StatusFromSqlite(rc, system_errno, Phase::kOpen)
                         : status;
}

FileStatus StatusFromErrno(int err) {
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

FileStatus StatusOfPlace(const PlaceFinding& finding, Access access) {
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

FileStatus StatusOfSchema(SchemaCheck check, int rc, int system_errno) {
  switch (check) {
    case SchemaCheck::kCatalogue:
      return kSuccess;
    case SchemaCheck::kNotCatalogue:
      return kNotCatalogue;
    case SchemaCheck::kEngineError:
      break;
  }
  return StatusFromSqlite(rc, system_errno, Phase::kOpen);
}

FileStatus StatusOfNewCatalogue(int err) {
  if (err == 0 || err == EEXIST) return kSuccess;
  return FromErrnoMaking(err);
}

FileStatus StatusOfJudgement(const Judgement& judgement) {
  switch (judgement.what) {
    case Judgement::kNotSound:
    case Judgement::kChanged:
      return kSuccess;
    case Judgement::kSound:  // the engine could not read what is a catalogue
    case Judgement::kCannotRead:
      return kIoFailure;
    case Judgement::kCannotOpen:
      return FromErrnoMaking(judgement.err).Is("37") ? kReadOnly : kIoFailure;
  }
  return kIoFailure;
}

FileStatus StatusOfRemoval(int err) {
  if (err == 0) return kSuccess;
  // What this user may not remove is read-only to it.
  return FromErrnoMaking(err).Is("30") ? kIoFailure : kReadOnly;
}

FileStatus StatusOf(Finding finding) {
  switch (finding) {
    case Finding::kSideFileUntrusted:
    case Finding::kNotCatalogueAtFirstLook:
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
  }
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
