#include "file/file_fresh.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "file/file_schema.h"
#include "file/file_directory_of.h"
#include "file/file_first_look.h"
#include "file/file_statement.h"
#include "unique_fd.h"
#include "write_all.h"

namespace catalogue {
namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The largest file judged in memory: a catalogue of 100,000 items is far
// smaller. A larger one is read through a block at a time.
constexpr off_t kLargestJudged = 256LL * 1024 * 1024;
constexpr std::size_t kBlock = 64 * 1024;

// The bytes of an empty catalogue, made by the engine in memory. Null when
// it could not be made (out of memory); free with sqlite3_free.
unsigned char* EmptyCatalogueImage(sqlite3_int64* size) {
  sqlite3* db = nullptr;
  unsigned char* image = nullptr;
  if (sqlite3_open_v2(":memory:", &db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) ==
          SQLITE_OK &&
      RunSql(db, "BEGIN") == SQLITE_OK && CreateCatalogue(db) == SQLITE_OK &&
      RunSql(db, "COMMIT") == SQLITE_OK)
    image = sqlite3_serialize(db, "main", size, 0);
  sqlite3_close_v2(db);
  return image;
}

// The image, synced: it is as durable as the items that will go into it.
bool WriteImage(int fd, const unsigned char* image, sqlite3_int64 size) {
  return WriteAll(fd, image, static_cast<std::size_t>(size)) && fsync(fd) == 0;
}

// A file system without unnamed files: the image is written under a
// temporary name of its own and linked in from there.
bool LinkThroughTemporaryName(const char* path, const unsigned char* image,
                              sqlite3_int64 size) {
  char temporary[4096];
  int n = std::snprintf(temporary, sizeof temporary, "%s.new-%ld", path,
                        static_cast<long>(getpid()));
  if (n <= 0 || n >= static_cast<int>(sizeof temporary)) {
    errno = ENAMETOOLONG;
    return false;
  }
  UniqueFd fd(open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW |
                                  O_CLOEXEC | O_NOCTTY,
                   0644));
  if (!fd.valid()) return false;
  bool linked = WriteImage(fd.get(), image, size) && link(temporary, path) == 0;
  int err = errno;
  unlink(temporary);
  errno = err;
  return linked;
}

// Reads what is left of `fd` into a buffer of the engine's (free with
// sqlite3_free). False on a read error or when memory runs out.
bool ReadAll(int fd, unsigned char** bytes, sqlite3_int64* size) {
  sqlite3_int64 capacity = 0;
  for (;;) {
    if (*size == capacity) {
      capacity = capacity == 0 ? 65536 : capacity * 2;
      void* grown = sqlite3_realloc64(*bytes, static_cast<sqlite3_uint64>(capacity));
      if (grown == nullptr) return false;
      *bytes = static_cast<unsigned char*>(grown);
    }
    ssize_t n = read(fd, *bytes + *size, static_cast<std::size_t>(capacity - *size));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    *size += n;
  }
}

// Whether `bytes` are a catalogue with nothing damaged, judged by the
// engine on a copy in memory.
bool SoundCatalogue(unsigned char* bytes, sqlite3_int64 size) {
  if (bytes == nullptr || size == 0) return false;
  sqlite3* db = nullptr;
  bool sound = false;
  if (sqlite3_open_v2(":memory:", &db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) ==
          SQLITE_OK &&
      sqlite3_deserialize(db, "main", bytes, size, size,
                          SQLITE_DESERIALIZE_READONLY) == SQLITE_OK) {
    int rc = SQLITE_OK;
    sound = CheckCatalogue(db, &rc) == SchemaCheck::kCatalogue &&
            NothingDamaged(db);
  }
  sqlite3_close_v2(db);
  return sound;
}

// Reads a file too large to hold through to its end, a block at a time,
// and judges it: by its header, and when that is a catalogue's, by the
// engine reading the same open file in place, through a connection that
// cannot write.
Judgement JudgeReadingThrough(int fd) {
  unsigned char header[100] = {};
  std::size_t have = 0;
  void* block = sqlite3_malloc(static_cast<int>(kBlock));
  if (block == nullptr) return {Judgement::kCannotRead};
  bool read_through = false;
  for (;;) {
    ssize_t n = read(fd, block, kBlock);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      read_through = n == 0;
      break;
    }
    std::size_t take = std::min(sizeof header - have, static_cast<std::size_t>(n));
    std::memcpy(header + have, block, take);
    have += take;
  }
  sqlite3_free(block);
  if (!read_through) return {Judgement::kCannotRead};
  bool logged = false;
  if (have < sizeof header || !CatalogueHeader(header, &logged))
    return {Judgement::kNotSound};
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  FirstLook look = LookWithoutWriting(self, true);
  int found = look.rc & 0xFF;
  bool damage = found == SQLITE_CORRUPT || found == SQLITE_NOTADB ||
                found == SQLITE_FORMAT || found == SQLITE_SCHEMA;
  if (look.what == FirstLook::kEngineError && !damage)
    return {Judgement::kCannotRead};
  return {look.what == FirstLook::kCatalogue ? Judgement::kSound
                                             : Judgement::kNotSound};
}

}  // namespace

bool LinkUnnamed(int fd, const char* path) {
  char proc[64];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
  if (linkat(AT_FDCWD, proc, AT_FDCWD, path, AT_SYMLINK_FOLLOW) == 0)
    return true;
  if (errno != ENOENT) return false;
  return linkat(fd, "", AT_FDCWD, path, AT_EMPTY_PATH) == 0;
}

int PlaceFreshCatalogue(const char* path) {
  DirectoryPath dir;
  if (!DirectoryOf(path, dir)) return ENAMETOOLONG;
  sqlite3_int64 size = 0;
  unsigned char* image = EmptyCatalogueImage(&size);
  if (image == nullptr) return ENOMEM;

  bool linked = false;
  {
    UniqueFd fd(open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0644));
    if (fd.valid()) {
      linked = WriteImage(fd.get(), image, size) && LinkUnnamed(fd.get(), path);
    } else if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
      linked = LinkThroughTemporaryName(path, image, size);
    }
  }
  int err = errno;
  sqlite3_free(image);
  if (!linked) return err != 0 ? err : EIO;
  // The new name is as durable as the items that will go into the file.
  UniqueFd dir_fd(open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir_fd.valid()) fsync(dir_fd.get());
  return 0;
}

Judgement JudgeInFull(const char* path, const struct stat& seen) {
  UniqueFd fd(open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC |
                             O_NOCTTY));
  if (!fd.valid()) {
    if (errno == ENOENT || errno == ELOOP) return {Judgement::kChanged};
    return {Judgement::kCannotOpen, errno};
  }
  struct stat now;
  Judgement judgement{Judgement::kNotSound};
  unsigned char* bytes = nullptr;
  sqlite3_int64 size = 0;
  if (fstat(fd.get(), &now) != 0) {
    judgement = {Judgement::kCannotRead};
  } else if (!SameFile(now, seen)) {
    judgement = {Judgement::kChanged};
  } else if (now.st_size > kLargestJudged) {
    judgement = JudgeReadingThrough(fd.get());
  } else if (!ReadAll(fd.get(), &bytes, &size)) {
    judgement = {Judgement::kCannotRead};
  }
  fd.Reset();
  if (judgement.what == Judgement::kNotSound && SoundCatalogue(bytes, size))
    judgement = {Judgement::kSound};
  sqlite3_free(bytes);
  return judgement;
}

int RemoveReplaced(const char* path, const struct stat& seen, bool* changed) {
  struct stat now;
  *changed = lstat(path, &now) != 0 || !SameFile(now, seen);
  if (*changed || unlink(path) == 0) return 0;
  if (errno == ENOENT) {
    *changed = true;
    return 0;
  }
  return errno;
}

}  // namespace catalogue
