#include "status_mapping.h"

#include <cerrno>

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

}  // namespace

FileStatus StatusOfFinding(Finding finding) {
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

FileStatus StatusOfSystemError(int err, Doing doing) {
  switch (doing) {
    case Doing::kReaching:
      return FromErrno(err);
    case Doing::kLooking:
      return CannotLook(err);
    case Doing::kMaking:
      if (err == 0 || err == EEXIST) return kSuccess;
      return FromErrnoMaking(err);
    case Doing::kReplacing:
      if (err == 0) return kSuccess;
      // What this user may not remove is read-only to it.
      return FromErrnoMaking(err) == kIoFailure ? kIoFailure : kReadOnly;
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
