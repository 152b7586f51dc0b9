#include "file/file_open_checks.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "file/file_directory_of.h"

namespace catalogue {
namespace {

// Read-only as the user means it: no write permission for us, or no write
// bit at all (which even the superuser is held to here).
bool ReadOnly(const char* path) {
  struct stat st;
  if (stat(path, &st) != 0) return true;
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
         access(path, W_OK) != 0;
}

bool DirectoryReadOnly(const char* path) {
  DirectoryPath dir;
  return !DirectoryOf(path, dir) || ReadOnly(dir);
}

PlaceFinding Found(PlaceFinding::What what) { return {what, 0}; }
PlaceFinding CannotLook(int err) { return {PlaceFinding::kCannotLook, err}; }

bool CopyPath(const char* path, FilePlace* place) {
  return std::snprintf(place->real, sizeof place->real, "%s", path) <
         static_cast<int>(sizeof place->real);
}

}  // namespace

PlaceFinding LookAt(const char* path, Access access, FilePlace* place) {
  bool create = access == Access::kCreate;
  struct stat own;
  if (lstat(path, &own) != 0) {
    if (errno != ENOENT) return CannotLook(errno);
    if (!create) return Found(PlaceFinding::kAbsent);
    if (!CopyPath(path, place)) return Found(PlaceFinding::kNameTooLong);
    return Found(DirectoryReadOnly(place->real) ? PlaceFinding::kUnwritable
                                                : PlaceFinding::kFound);
  }
  place->exists = true;
  place->link = S_ISLNK(own.st_mode);
  if (place->link) {
    // A link's target is opened as any file, but never made or replaced.
    if (stat(path, &place->st) != 0) {
      if (errno == ENOENT) return Found(PlaceFinding::kLinkToNothing);
      return errno == ELOOP ? Found(PlaceFinding::kLinkLoop)
                            : CannotLook(errno);
    }
    char real[PATH_MAX];
    if (realpath(path, real) == nullptr) return CannotLook(errno);
    if (!CopyPath(real, place)) return Found(PlaceFinding::kNameTooLong);
  } else {
    place->st = own;
    if (!CopyPath(path, place)) return Found(PlaceFinding::kNameTooLong);
  }
  if (!S_ISREG(place->st.st_mode)) return Found(PlaceFinding::kNotRegular);
  place->replaceable = !place->link && place->st.st_nlink == 1;
  if (::access(place->real, R_OK) != 0) return Found(PlaceFinding::kUnreadable);
  if (access != Access::kRead &&
      (ReadOnly(place->real) || DirectoryReadOnly(place->real)))
    return Found(PlaceFinding::kUnwritable);  // refused now, not at the first write
  return Found(PlaceFinding::kFound);
}

}  // namespace catalogue
