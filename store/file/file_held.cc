// The catalogue an open for output left to be emptied, held for the next
// open of this run (file_catalogue.h).
#include <cstring>

#include "file/file_catalogue.h"
#include "file/file_connection.h"
#include "file/file_open_checks.h"
#include "run_end.h"
#include "status_mapping.h"

namespace catalogue {
namespace {

// Holds at most one catalogue: Hold refuses while this is set, and TakeHeld, whatever its outcome,
// leaves it null for a later Hold.
std::unique_ptr<FileCatalogue> g_held;
char g_held_path[4096];

}  // namespace

bool FileCatalogue::Hold() {
  // A path of 4095 characters still fits with its terminating null; one of 4096 is refused and db_
  // stays put.
  if (g_held != nullptr || db_ == nullptr ||
      std::strlen(path_) >= sizeof g_held_path)
    return false;
  std::strcpy(g_held_path, path_);
  std::unique_ptr<FileCatalogue> held =
      NewKind<FileCatalogue>(g_held_path, mode_, 0);
  if (held == nullptr) return false;
  held->db_ = std::move(db_);
  held->lock_wait_.opening = false;
  // The wait state must be the new object's, as the connection may outlive this one.
  sqlite3_busy_handler(held->db_.get(), WaitForLock, &held->lock_wait_);
  held->journal_found_ = journal_found_;
  held->dev_ = dev_;
  held->ino_ = ino_;
  held->emptying_ = true;
  g_held = std::move(held);
  RegisterEndStep<FinishHeld>(EndStage::kCloseFiles);
  return true;
}

void FileCatalogue::FinishHeld() {
  // Moved out first, so the end step finds null and does nothing after an earlier finish or
  // takeover.
  std::unique_ptr<FileCatalogue> held = std::move(g_held);
  if (held == nullptr) return;
  held->mode_ = Mode::kInputOutput;
  held->Close();
}

bool FileCatalogue::TakeHeld(const char* path, Mode mode,
                             std::unique_ptr<CatalogueKind>* kind,
                             FileStatus* status) {
  if (g_held == nullptr) return false;
  FilePlace place;
  // The same path text is not enough: a file since replaced under that name differs in device or
  // inode.
  bool same = mode == Mode::kInputOutput &&
              std::strcmp(path, g_held_path) == 0 &&
              LookAt(path, Access::kUpdate, &place).what ==
                  PlaceFinding::kFound &&
              place.exists && place.st.st_dev == g_held->dev_ &&
              place.st.st_ino == g_held->ino_;
  if (!same) {
    FinishHeld();
    return false;
  }
  std::unique_ptr<FileCatalogue> file = std::move(g_held);
  file->path_ = path;
  file->mode_ = mode;
  *status = TakeAccess(mode, file->db_.get());
  if (status->Ok()) {
    *kind = std::move(file);
  } else {
    file->Close();  // empties it, as its open for output was to
  }
  // True even on failure, so OpenFileCatalogue returns this status instead of trying a usual open.
  return true;
}

}  // namespace catalogue
