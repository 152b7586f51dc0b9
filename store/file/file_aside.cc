// A load into a place where no catalogue is: the catalogue is built aside,
// in a file of its own beside the place (NAME.new-PID, made by this run
// alone), and linked in at the end of the load only where nothing stands
// yet, as a new catalogue is. Until then no other program sees it at the
// place, and two loads, or a load and a TINIT, never fill one file: the one
// that comes second finds the place taken and places nothing. A failed or
// undone load removes its file; only a kill can leave it behind.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "file/file_catalogue.h"
#include "file/file_connection.h"
#include "file/file_directory_of.h"
#include "file/file_fresh.h"
#include "file/file_schema.h"
#include "file/file_side_files.h"
#include "file/file_status.h"
#include "lock_wait.h"
#include "status_mapping.h"

namespace catalogue {
namespace {

// The place must take a new catalogue: what an open for output checks
// where no file is, the side files judged against the file to be made.
FileStatus PlaceTakesOne(const char* path) {
  FilePlace place;
  FileStatus status =
      StatusOfPlace(LookAt(path, Access::kCreate, &place), Access::kCreate);
  if (!status.Ok() || place.exists) return status;
  place.st.st_uid = geteuid();
  place.st.st_gid = getegid();
  place.st.st_mode = S_IFREG | 0644;
  if (!SideFilesTrusted(place.real, place.st))
    return StatusOfFinding(Finding::kSideFileUntrusted);
  return kSuccess;
}

// Whether the name `path` is still the file open as `fd`.
bool StillNames(const char* path, int fd) {
  struct stat named, open;
  return lstat(path, &named) == 0 && fstat(fd, &open) == 0 &&
         named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

}  // namespace

FileCatalogue::~FileCatalogue() { RemoveAside(); }

FileStatus FileCatalogue::OpenAside() {
  FileStatus status = PlaceTakesOne(path_);
  if (!status.Ok()) return status;
  int n = std::snprintf(aside_path_, sizeof aside_path_, "%s.new-%ld", path_,
                        static_cast<long>(getpid()));
  if (n <= 0 || n >= static_cast<int>(sizeof aside_path_)) {
    aside_path_[0] = '\0';
    return StatusOfSystemError(ENAMETOOLONG, Doing::kMaking);
  }
  aside_fd_ = UniqueFd(open(aside_path_, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW |
                                             O_CLOEXEC | O_NOCTTY,
                            0644));
  if (!aside_fd_.valid()) {
    int err = errno;
    aside_path_[0] = '\0';
    return StatusOfSystemError(err, Doing::kMaking);
  }
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(aside_path_, &db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
  db_.reset(db);
  if (rc != SQLITE_OK) return Engine(rc);
  // The engine must have the file this run made, not one put in its place.
  if (!StillNames(aside_path_, aside_fd_.get()))
    return StatusOfFinding(Finding::kNotReplaceable);
  // Nobody else opens the file: its undo needs no journal beside it, and
  // its one sync comes before it is placed.
  if ((rc = RunSql(db, "PRAGMA journal_mode = MEMORY")) != SQLITE_OK ||
      (rc = RunSql(db, "PRAGMA synchronous = OFF")) != SQLITE_OK ||
      (rc = RunSql(db, "BEGIN")) != SQLITE_OK ||
      (rc = CreateCatalogue(db)) != SQLITE_OK ||
      (rc = RunSql(db, "COMMIT")) != SQLITE_OK)
    return Engine(rc);
  aside_ = true;
  return kSuccess;
}

FileStatus FileCatalogue::PlaceAside() {
  if (fsync(aside_fd_.get()) != 0)
    return StatusOfSystemError(errno, Doing::kMaking);
  FileStatus status = PlaceTakesOne(path_);
  if (!status.Ok()) return status;
  if (!LinkUnnamed(aside_fd_.get(), path_)) {
    made_meanwhile_ = errno == EEXIST;
    return made_meanwhile_ ? StatusOfFinding(Finding::kLockNotHad)
                           : StatusOfSystemError(errno, Doing::kMaking);
  }
  RemoveAside();
  // The new name is as durable as the items in the file.
  DirectoryPath dir;
  if (DirectoryOf(path_, dir)) {
    UniqueFd dir_fd(open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir_fd.valid()) fsync(dir_fd.get());
  }
  return kSuccess;
}

void FileCatalogue::RemoveAside() {
  if (aside_path_[0] != '\0' && StillNames(aside_path_, aside_fd_.get()))
    unlink(aside_path_);
  aside_path_[0] = '\0';
}

FileStatus OpenNewFileCatalogue(const char* path,
                                std::unique_ptr<CatalogueKind>* kind) {
  StartEngine();
  std::unique_ptr<FileCatalogue> file =
      NewKind<FileCatalogue>(path, KeyedFile::Mode::kOutput, NowMs());
  if (file == nullptr) return StatusOfFinding(Finding::kOutOfMemory);
  FileStatus status = file->OpenAside();
  if (status.Ok()) *kind = std::move(file);
  return status;
}

}  // namespace catalogue
