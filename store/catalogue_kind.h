// One open catalogue, of whichever kind: what the calls of KeyedFile do once
// the handle has allowed them. Each kind (the SQLite file; a server) lives in
// files of its own behind this interface, and KeyedFile never learns which
// one it holds. Inside the store only.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "file_status.h"
#include "keyed_file.h"
#include "record.h"

namespace catalogue {

class CatalogueKind {
 public:
  // Lets go of the catalogue and every lock quietly: a failed open, the
  // end of a handle that Close() has already finished.
  virtual ~CatalogueKind() = default;

  // What an open handle leaves at rest when it is closed. Quiet: nothing
  // is reported, the status of the close is "00".
  virtual void Close() = 0;

  // As the calls of KeyedFile, with the same statuses; never ends the run.
  virtual FileStatus ReadNext(Listem& area) = 0;
  virtual FileStatus Start(Key key, KeyedFile::Rel rel, std::size_t len,
                           const Listem& area) = 0;
  virtual FileStatus StartLast(Key key) = 0;
  virtual FileStatus Write(const Listem& area) = 0;
  virtual FileStatus Rewrite(const Listem& area) = 0;
  virtual FileStatus Delete(const Listem& area) = 0;

  // The load of CatalogueLoad, on a catalogue held alone: begins one
  // transaction, in which the seed is removed ("00" and *holds_items, the
  // transaction undone, when another item is there); adds items to it;
  // commits it durably; or undoes it quietly. A failure undoes it too.
  virtual FileStatus BeginLoad(bool* holds_items) = 0;
  virtual FileStatus Load(const Listem& item) = 0;
  virtual FileStatus CommitLoad() = 0;
  virtual void UndoLoad() = 0;
  // After a load that failed, opened by a kind's open_new: whether that was
  // because another program made a catalogue at the place first.
  virtual bool MadeMeanwhile() const { return false; }

  // Kinds are made only by NewKind, so a delete frees what it allocated.
  static void* operator new(std::size_t) = delete;
  static void* operator new(std::size_t, void* memory) noexcept {
    return memory;
  }
  static void operator delete(void* memory) { std::free(memory); }
};

// A new `Kind`, or null when memory has run out. Not operator new: its
// nothrow form still throws inside when memory is short, and the run would
// abort instead of ending with "30".
template <typename Kind, typename... Args>
std::unique_ptr<Kind> NewKind(Args&&... args) {
  void* memory = std::malloc(sizeof(Kind));
  if (memory == nullptr) return nullptr;
  return std::unique_ptr<Kind>(new (memory) Kind(std::forward<Args>(args)...));
}

// What each kind gives the table of places (catalogue_place.cc); the file
// shows its path as it is, with nothing to hide.

// Opens the SQLite file at `path` in `mode`, as KeyedFile::Open says, into
// *kind (left empty on failure).
FileStatus OpenFileCatalogue(const char* path, KeyedFile::Mode mode,
                             std::unique_ptr<CatalogueKind>* kind);

// For a load where no file is: a catalogue that no other program sees
// until the load commits, and that is placed then only where no file
// stands (PlaceKind::open_new).
FileStatus OpenNewFileCatalogue(const char* path,
                                std::unique_ptr<CatalogueKind>* kind);

// Opens the catalogue on the server that the postgresql:// URI `uri`
// names, in `mode`, as KeyedFile::Open says, into *kind (left empty on
// failure).
FileStatus OpenServerCatalogue(const char* uri, KeyedFile::Mode mode,
                               std::unique_ptr<CatalogueKind>* kind);

// For a load where no catalogue may be: one whose tables the load makes
// in its own transaction (PlaceKind::open_new).
FileStatus OpenNewServerCatalogue(const char* uri,
                                  std::unique_ptr<CatalogueKind>* kind);

// `uri` as it may be shown: every password in any form masked as "***";
// a URI the library cannot read as its scheme and "://***".
std::string ShownServerUri(const char* uri);

// Overwrites `uri` where it stands (a process's argument) with its shown
// form, the rest of its bytes zero; without the library.
void HideServerUriSecrets(char* uri);

}  // namespace catalogue
