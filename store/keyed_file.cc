#include "keyed_file.h"

#include <cstdlib>
#include <new>

#include "catalogue_place.h"
#include "file_statuses.h"
#include "keyed_file_impl.h"
#include "open_handles.h"
#include "run_end.h"
#include "server_catalogue.h"

namespace catalogue {
namespace {

// Whether a handle with a file's state `impl` or a server's `server` (both
// null when closed) allows `call`.
FileStatus Allowed(Call call, const KeyedFile::Impl* impl,
                   const ServerCatalogue* server) {
  KeyedFile::Mode mode = impl != nullptr     ? impl->mode
                         : server != nullptr ? server->mode()
                                             : KeyedFile::Mode::kInput;
  return StatusOfCall(call, impl != nullptr || server != nullptr, mode);
}

// A server catalogue's state, or null when memory has run out (as NewImpl).
ServerCatalogue* NewServer() {
  void* memory = std::malloc(sizeof(ServerCatalogue));
  return memory == nullptr ? nullptr : new (memory) ServerCatalogue;
}

// Closes the connection, letting go of the hold, and frees `server`.
void DeleteServer(ServerCatalogue* server) {
  server->~ServerCatalogue();
  std::free(server);
}

}  // namespace

KeyedFile::KeyedFile(OnFailure on_failure, const char* place)
    : on_failure_(on_failure), given_(place) {}

KeyedFile::~KeyedFile() {
  if (is_open()) UnlistOpen(this);
  Forget();
}

// Lets go of whatever is open, quietly.
void KeyedFile::Forget() {
  if (impl_ != nullptr) {
    impl_->Finish();
    DeleteImpl(impl_);
  }
  if (server_ != nullptr) DeleteServer(server_);
  impl_ = nullptr;
  server_ = nullptr;
}

// Within one second in all, like the file's open.
FileStatus KeyedFile::OpenOnServer(Mode mode) {
  ServerCatalogue* server = NewServer();
  if (server == nullptr) return StatusOf(Finding::kOutOfMemory);
  FileStatus status = server->Open(path_, mode, NowMs() + 1000);
  if (status.Ok())
    server_ = server;
  else
    DeleteServer(server);
  return status;
}

FileStatus KeyedFile::Gate(FileStatus status, CallSite site) {
  status_ = status;
  if (on_failure_ == OnFailure::kEndRun && !status.HandedBack())
    FatalFileError(status, site);
  return status;
}

FileStatus KeyedFile::Close(CallSite site) {
  FileStatus status = Allowed(Call::kClose, impl_, server_);
  if (!status.Ok()) return Gate(status, site);
  Forget();
  UnlistOpen(this);
  return Gate(kSuccess, site);
}

FileStatus KeyedFile::ReadNext(Listem& area, CallSite site) {
  FileStatus status = Allowed(Call::kRead, impl_, server_);
  if (status.Ok())
    status = server_ ? server_->ReadNext(area) : impl_->ReadNext(area);
  return Gate(status, site);
}

FileStatus KeyedFile::Start(Key key, Rel rel, std::size_t len,
                            const Listem& area, CallSite site) {
  FileStatus status = Allowed(Call::kRead, impl_, server_);
  if (status.Ok())
    status = server_ ? server_->Start(key, rel, len, area)
                     : impl_->Start(key, rel, len, area);
  return Gate(status, site);
}

FileStatus KeyedFile::StartLast(Key key, CallSite site) {
  FileStatus status = Allowed(Call::kRead, impl_, server_);
  if (status.Ok())
    status = server_ ? server_->StartLast(key) : impl_->StartLast(key);
  return Gate(status, site);
}

FileStatus KeyedFile::Write(const Listem& area, CallSite site) {
  FileStatus status = Allowed(Call::kWrite, impl_, server_);
  if (status.Ok())
    status = server_ ? server_->Store(false, area) : impl_->Store(false, area);
  return Gate(status, site);
}

FileStatus KeyedFile::Rewrite(const Listem& area, CallSite site) {
  FileStatus status = Allowed(Call::kUpdate, impl_, server_);
  if (status.Ok())
    status = server_ ? server_->Store(true, area) : impl_->Store(true, area);
  return Gate(status, site);
}

FileStatus KeyedFile::Delete(const Listem& area, CallSite site) {
  FileStatus status = Allowed(Call::kUpdate, impl_, server_);
  if (status.Ok())
    status = server_ ? server_->Remove(area) : impl_->Remove(area);
  return Gate(status, site);
}

void CloseAllFiles() {
  while (KeyedFile* file = TakeListed()) file->Forget();
}

}  // namespace catalogue
