#include "file/file_held.h"

#include <cstring>

#include "file/file_connection.h"
#include "file/file_open_checks.h"
#include "run_end.h"
#include "status_mapping.h"

namespace catalogue {
namespace {

struct Held {
  sqlite3* db = nullptr;
  char path[4096] = "";
  dev_t dev = 0;
  ino_t ino = 0;
  bool journal_found = false;
} g_held;

}  // namespace

bool HoldEmptying(FileCatalogue* file) {
  if (g_held.db != nullptr || file->db == nullptr ||
      std::strlen(file->path) >= sizeof g_held.path)
    return false;
  sqlite3_busy_handler(file->db, nullptr, nullptr);  // the lock is had
  g_held.db = file->db;
  std::strcpy(g_held.path, file->path);
  g_held.dev = file->dev;
  g_held.ino = file->ino;
  g_held.journal_found = file->journal_found;
  file->db = nullptr;
  RegisterEndStep<FinishHeld>(EndStage::kCloseFiles);
  return true;
}

void FinishHeld() {
  if (g_held.db == nullptr) return;
  FileCatalogue held;
  held.db = g_held.db;
  held.path = g_held.path;
  held.mode = KeyedFile::Mode::kInputOutput;
  held.journal_found = g_held.journal_found;
  held.emptying = true;
  g_held.db = nullptr;
  held.Close();
}  // the connection closes with `held`

bool TakeHeld(const char* path, KeyedFile::Mode mode,
              std::unique_ptr<CatalogueKind>* kind, FileStatus* status) {
  if (g_held.db == nullptr) return false;
  FilePlace place;
  bool same = mode == KeyedFile::Mode::kInputOutput &&
              std::strcmp(path, g_held.path) == 0 &&
              LookAt(path, Access::kUpdate, &place).what ==
                  PlaceFinding::kFound &&
              place.exists && place.st.st_dev == g_held.dev &&
              place.st.st_ino == g_held.ino;
  if (!same) {
    FinishHeld();
    return false;
  }
  std::unique_ptr<FileCatalogue> file = NewKind<FileCatalogue>();
  if (file == nullptr) {
    FinishHeld();
    *status = StatusOfFinding(Finding::kOutOfMemory);
    return true;
  }
  file->db = g_held.db;
  g_held.db = nullptr;
  file->path = path;
  file->mode = mode;
  file->dev = g_held.dev;
  file->ino = g_held.ino;
  file->journal_found = g_held.journal_found;
  file->emptying = true;
  file->lock_wait.opening = false;
  sqlite3_busy_handler(file->db, WaitForLock, &file->lock_wait);
  *status = TakeAccess(mode, file->db);
  if (status->Ok()) {
    *kind = std::move(file);
  } else {
    file->Close();  // empties it, as its open for output was to
  }
  return true;
}

}  // namespace catalogue
