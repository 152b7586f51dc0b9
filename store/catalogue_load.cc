/*
 * Runs a load as one transaction, Begin, Add per item, then Commit, with loading_ true only while
 * it is open: outside it Add and Commit are refused, and the destructor undoes a load left
 * uncommitted.
 */
#include "catalogue_load.h"

#include "catalogue_kind.h"

namespace catalogue {

using Mode = KeyedFile::Mode;
constexpr CallSite kSite{0};

CatalogueLoad::CatalogueLoad(const char* place)
    : file_(KeyedFile::OnFailure::kHandBack, place) {}

CatalogueLoad::~CatalogueLoad() {
  if (loading_) file_.kind_->UndoLoad();
}

// The kind has already undone its transaction, so UndoLoad is not called here.
FileStatus CatalogueLoad::Undone(FileStatus status) {
  loading_ = false;
  made_meanwhile_ = file_.kind_ != nullptr && file_.kind_->MadeMeanwhile();
  file_.Close(kSite);
  return status;
}

FileStatus CatalogueLoad::Begin(bool* holds_items) {
  *holds_items = false;
  FileStatus status = file_.Open(Mode::kInputOutput, kSite);
  if (status == kMissing) status = file_.OpenAs(Mode::kOutput, true, kSite);
  if (!status.Ok()) return status;
  status = file_.kind_->BeginLoad(holds_items);
  // Items found also return "00", with the handle closed, so the caller must test *holds_items.
  if (!status.Ok() || *holds_items) return Undone(status);
  loading_ = true;
  return status;
}

FileStatus CatalogueLoad::Add(const Listem& item) {
  if (!loading_) return kWriteNotAllowed;
  FileStatus status = file_.kind_->Load(item);
  return status.Ok() ? status : Undone(status);
}

FileStatus CatalogueLoad::Commit() {
  if (!loading_) return kWriteNotAllowed;
  loading_ = false;
  FileStatus status = file_.kind_->CommitLoad();
  made_meanwhile_ = file_.kind_->MadeMeanwhile();
  FileStatus closed = file_.Close(kSite);
  // A failed commit outranks the status of the close.
  return status.Ok() ? closed : status;
}

}  // namespace catalogue
