#include "keyed_file.h"

#include "file_statuses.h"
#include "keyed_file_impl.h"
#include "open_handles.h"
#include "run_end.h"

namespace catalogue {
namespace {

// Whether a handle with engine state `impl` (null when closed) allows
// `call`.
FileStatus Allowed(Call call, const KeyedFile::Impl* impl) {
  return StatusOfCall(call, impl != nullptr,
                      impl != nullptr ? impl->mode : KeyedFile::Mode::kInput);
}

}  // namespace

KeyedFile::KeyedFile(OnFailure on_failure, const char* path)
    : on_failure_(on_failure), path_(path) {}

KeyedFile::~KeyedFile() {
  if (impl_ != nullptr) {
    UnlistOpen(this);
    impl_->Finish();
    DeleteImpl(impl_);
  }
}

FileStatus KeyedFile::Gate(FileStatus status, CallSite site) {
  status_ = status;
  if (on_failure_ == OnFailure::kEndRun && !status.HandedBack())
    FatalFileError(status, site);
  return status;
}

FileStatus KeyedFile::Close(CallSite site) {
  FileStatus status = Allowed(Call::kClose, impl_);
  if (!status.Ok()) return Gate(status, site);
  impl_->Finish();
  DeleteImpl(impl_);
  impl_ = nullptr;
  UnlistOpen(this);
  return Gate(kSuccess, site);
}

FileStatus KeyedFile::ReadNext(Listem& area, CallSite site) {
  FileStatus status = Allowed(Call::kRead, impl_);
  return Gate(status.Ok() ? impl_->ReadNext(area) : status, site);
}

FileStatus KeyedFile::Start(Key key, Rel rel, std::size_t len,
                            const Listem& area, CallSite site) {
  FileStatus status = Allowed(Call::kRead, impl_);
  return Gate(status.Ok() ? impl_->Start(key, rel, len, area) : status, site);
}

FileStatus KeyedFile::StartLast(Key key, CallSite site) {
  FileStatus status = Allowed(Call::kRead, impl_);
  return Gate(status.Ok() ? impl_->StartLast(key) : status, site);
}

FileStatus KeyedFile::Write(const Listem& area, CallSite site) {
  FileStatus status = Allowed(Call::kWrite, impl_);
  return Gate(status.Ok() ? impl_->Store(false, area) : status, site);
}

FileStatus KeyedFile::Rewrite(const Listem& area, CallSite site) {
  FileStatus status = Allowed(Call::kUpdate, impl_);
  return Gate(status.Ok() ? impl_->Store(true, area) : status, site);
}

FileStatus KeyedFile::Delete(const Listem& area, CallSite site) {
  FileStatus status = Allowed(Call::kUpdate, impl_);
  return Gate(status.Ok() ? impl_->Remove(area) : status, site);
}

void CloseAllFiles() {
  while (KeyedFile* file = TakeListed()) {
    file->impl_->Finish();
    DeleteImpl(file->impl_);
    file->impl_ = nullptr;
  }
}

}  // namespace catalogue
