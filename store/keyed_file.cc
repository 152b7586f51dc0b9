/*
 * Checks each call on a keyed file against the handle's state, then passes it to the catalogue
 * kind chosen by its place. A handle is open while kind_ is non-null, and mode_ counts only then.
 * Each call's result goes through Gate, which keeps the status and may end the run.
 */
#include "keyed_file.h"

#include "catalogue_kind.h"
#include "catalogue_place.h"
#include "open_handles.h"
#include "run_end.h"
#include "status_mapping.h"

namespace catalogue {

// Keeps the pointer, not a copy, so the string must outlive every Open.
KeyedFile::KeyedFile(OnFailure on_failure, const char* path)
    : on_failure_(on_failure), path_(path) {}

KeyedFile::~KeyedFile() {
  if (kind_ != nullptr) Release();
}

// Needs an open handle. Unlisting comes first, so an end of run reached during the close cannot
// release it twice.
void KeyedFile::Release() {
  UnlistOpen(this);
  kind_->Close();
  kind_.reset();
}

FileStatus KeyedFile::Gate(FileStatus status, CallSite site) {
  status_ = status;
  if (on_failure_ == OnFailure::kEndRun && !status.HandedBack())
    FatalFileError(status, site);
  return status;
}

FileStatus KeyedFile::Open(Mode mode, CallSite site) {
  return OpenAs(mode, false, site);
}

FileStatus KeyedFile::OpenAs(Mode mode, bool new_for_load, CallSite site) {
  FileStatus status = StatusOfCall(Call::kOpen, is_open(), mode);
  if (!status.Ok()) return Gate(status, site);
  // Listed before the catalogue is opened, so a full list refuses while there is nothing to undo.
  if (!ListOpen(this)) return Gate(StatusOfFinding(Finding::kTooManyOpen), site);
  const char* place = CataloguePlace(path_);
  const PlaceKind& kind = KindAt(place);
  status = new_for_load && kind.open_new != nullptr
               ? kind.open_new(place, &kind_)
               : kind.open(place, mode, &kind_);
  if (status.Ok()) {
    mode_ = mode;
  } else {
    UnlistOpen(this);
  }
  return Gate(status, site);
}

FileStatus KeyedFile::Close(CallSite site) {
  FileStatus status = StatusOfCall(Call::kClose, is_open(), mode_);
  if (!status.Ok()) return Gate(status, site);
  Release();
  return Gate(kSuccess, site);
}

FileStatus KeyedFile::ReadNext(Listem& area, CallSite site) {
  // Success here also means kind_ is non-null. After an open for output this gives kReadNotAllowed
  // and leaves area alone.
  FileStatus status = StatusOfCall(Call::kRead, is_open(), mode_);
  return Gate(status.Ok() ? kind_->ReadNext(area) : status, site);
}

FileStatus KeyedFile::Start(Key key, Rel rel, std::size_t len,
                            const Listem& area, CallSite site) {
  FileStatus status = StatusOfCall(Call::kRead, is_open(), mode_);
  return Gate(status.Ok() ? kind_->Start(key, rel, len, area) : status, site);
}

FileStatus KeyedFile::StartLast(Key key, CallSite site) {
  FileStatus status = StatusOfCall(Call::kRead, is_open(), mode_);
  return Gate(status.Ok() ? kind_->StartLast(key) : status, site);
}

FileStatus KeyedFile::Write(const Listem& area, CallSite site) {
  FileStatus status = StatusOfCall(Call::kWrite, is_open(), mode_);
  return Gate(status.Ok() ? kind_->Write(area) : status, site);
}

FileStatus KeyedFile::Rewrite(const Listem& area, CallSite site) {
  FileStatus status = StatusOfCall(Call::kUpdate, is_open(), mode_);
  return Gate(status.Ok() ? kind_->Rewrite(area) : status, site);
}

FileStatus KeyedFile::Delete(const Listem& area, CallSite site) {
  FileStatus status = StatusOfCall(Call::kUpdate, is_open(), mode_);
  return Gate(status.Ok() ? kind_->Delete(area) : status, site);
}

void CloseAllFiles() {
  // TakeListed unlists what it returns, so the loop ends. A handle listed by an open still under
  // way may have no kind_ yet.
  while (KeyedFile* file = TakeListed())
    if (file->kind_ != nullptr) file->Release();
}

}  // namespace catalogue
