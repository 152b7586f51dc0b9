#include "file/file_status.h"

#include <sqlite3.h>

#include <cerrno>

#include "file/file_side_files.h"
#include "file/file_size_limit.h"

namespace catalogue {
namespace {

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

FileStatus StatusOfPlace(const PlaceFinding& finding, Access access) {
  bool create = access == Access::kCreate;
  switch (finding.what) {
    case PlaceFinding::kFound:
      return kSuccess;
    case PlaceFinding::kAbsent:
      return kMissing;  // never created by input or input-output
    case PlaceFinding::kCannotLook:
      return StatusOfSystemError(finding.err, Doing::kLooking);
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

FileStatus StatusOfJudgement(const Judgement& judgement) {
  switch (judgement.what) {
    case Judgement::kNotSound:
    case Judgement::kChanged:
      return kSuccess;
    case Judgement::kSound:  // the engine could not read what is a catalogue
    case Judgement::kCannotRead:
      return kIoFailure;
    case Judgement::kCannotOpen:
      return StatusOfSystemError(judgement.err, Doing::kLooking);
  }
  return kIoFailure;
}

FileStatus StatusOfSqlite(int rc, int system_errno, Phase phase,
                          const char* path) {
  switch (phase) {
    case Phase::kConnect: {
      FileStatus status = StatusOfSystemError(system_errno, Doing::kReaching);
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

}  // namespace catalogue
