#include "sqlite_status.h"

#include <sqlite3.h>

#include <cerrno>

#include "side_files.h"

namespace catalogue {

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

}  // namespace catalogue
