#include "file/file_side_files.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace catalogue {
namespace {

struct stat g_catalogue;
bool g_untrusted_met = false;
struct stat g_last_opened;

bool InGroup(uid_t user, gid_t group) {
  static char buffer[16384];
  passwd entry;
  passwd* found = nullptr;
  if (getpwuid_r(user, &entry, buffer, sizeof buffer, &found) != 0 ||
      found == nullptr)
    return false;
  if (entry.pw_gid == group) return true;
  gid_t groups[256];
  int count = 256;
  if (getgrouplist(entry.pw_name, entry.pw_gid, groups, &count) < 0)
    return false;
  for (int i = 0; i < count; ++i)
    if (groups[i] == group) return true;
  return false;
}

bool OwnerMayWriteCatalogue(uid_t owner, const struct stat& catalogue) {
  if (owner == 0 || owner == catalogue.st_uid) return true;
  if ((catalogue.st_mode & S_IWOTH) != 0) return true;
  return (catalogue.st_mode & S_IWGRP) != 0 && InGroup(owner, catalogue.st_gid);
}

// No other link: writing the side file can change nothing else. (None at
// all when another program removed it just as it was opened.)
bool Trusted(const struct stat& side, const struct stat& catalogue) {
  return S_ISREG(side.st_mode) && side.st_nlink <= 1 &&
         OwnerMayWriteCatalogue(side.st_uid, catalogue);
}

bool IsSideFile(const char* path) {
  std::size_t n = std::strlen(path);
  for (const char* suffix : kSideSuffixes) {
    std::size_t s = std::strlen(suffix);
    if (n > s && std::strcmp(path + n - s, suffix) == 0) return true;
  }
  return false;
}

// The engine's open(). Opened without blocking and without following a
// final link for side files; then the opened file itself is judged, so
// nothing swapped in between a look and the open gets through.
int GuardedOpen(const char* path, int flags, int mode) {
  bool side = IsSideFile(path);
  int extra = O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (side ? O_NOFOLLOW : 0);
  int fd = open(path, flags | extra, static_cast<mode_t>(mode));
  if (fd < 0) {
    struct stat st;
    if (side && errno != ENOENT && lstat(path, &st) == 0 &&
        !Trusted(st, g_catalogue))
      g_untrusted_met = true;
    return fd;
  }
  struct stat st;
  bool allowed = fstat(fd, &st) == 0;
  if (allowed && side) {
    allowed = Trusted(st, g_catalogue);
    if (!allowed) g_untrusted_met = true;
  } else if (allowed) {
    if (S_ISREG(st.st_mode)) g_last_opened = st;
    // The catalogue itself; read only, its directory (to sync it) and the
    // system's source of randomness.
    allowed = S_ISREG(st.st_mode) ||
              ((S_ISDIR(st.st_mode) || S_ISCHR(st.st_mode)) &&
               (flags & O_ACCMODE) == O_RDONLY);
  }
  if (!allowed) {
    close(fd);
    errno = EACCES;
    return -1;
  }
  if ((flags & O_NONBLOCK) == 0)
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

bool SideFileName(const char* path, const char* suffix, SidePath& side) {
  int n = std::snprintf(side, sizeof side, "%s%s", path, suffix);
  return n > 0 && n < static_cast<int>(sizeof side);
}

void GuardEngineOpens(const struct stat& catalogue) {
  g_catalogue = catalogue;
  g_untrusted_met = false;
  static bool installed = false;
  if (installed) return;
  sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
  if (vfs != nullptr && vfs->iVersion >= 3 && vfs->xSetSystemCall != nullptr)
    installed = vfs->xSetSystemCall(
                    vfs, "open",
                    reinterpret_cast<sqlite3_syscall_ptr>(GuardedOpen)) ==
                SQLITE_OK;
}

bool EngineLastOpened(const struct stat& st) {
  return S_ISREG(g_last_opened.st_mode) && g_last_opened.st_dev == st.st_dev &&
         g_last_opened.st_ino == st.st_ino;
}

bool SideFilesTrusted(const char* real_path, const struct stat& catalogue) {
  for (const char* suffix : kSideSuffixes) {
    SidePath side;
    if (!SideFileName(real_path, suffix, side)) return false;
    struct stat st;
    if (lstat(side, &st) != 0) {
      if (errno == ENOENT) continue;
      return false;
    }
    if (!Trusted(st, catalogue)) return false;
  }
  return true;
}

bool UntrustedSideFileMet() { return g_untrusted_met; }

}  // namespace catalogue
