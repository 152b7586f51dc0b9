// Where the catalogue is, and which kind lives there: a file, or a
// catalogue on a database server.
#pragma once

#include <memory>
#include <string>

#include "catalogue_kind.h"
#include "file_status.h"
#include "keyed_file.h"

namespace catalogue {

// The place a handle opens: `given` when its owner named one, else what
// TUNEZ_CATALOGUE says; unset or empty, tunez.dat in the current directory.
const char* CataloguePlace(const char* given);

// Whether `place` is a postgresql:// or postgres:// URI: a catalogue on a
// server. Anything else is the path of a file.
bool OnServer(const char* place);

// A kind of catalogue, as the handle meets it at a place.
struct PlaceKind {
  // Whether the kind lives at `place`.
  bool (*takes)(const char* place);
  // Opens the catalogue at `place` in `mode`, as KeyedFile::Open says,
  // into *kind (left empty on failure).
  FileStatus (*open)(const char* place, KeyedFile::Mode mode,
                     std::unique_ptr<CatalogueKind>* kind);
  // Opens, for a load (CatalogueLoad) where no catalogue is, one that no
  // other program sees until the load commits: made with the load, whole,
  // only where none has been made meanwhile (else the load fails and
  // CatalogueKind::MadeMeanwhile says so). Null: the kind makes it as an
  // open for output does.
  FileStatus (*open_new)(const char* place,
                         std::unique_ptr<CatalogueKind>* kind);
  // `place` as it may be shown to anyone, and overwritten where it stands
  // in that form; as ShownPlace and HidePasswordIn say.
  std::string (*shown)(const char* place);
  void (*hide)(char* place);
};

// The kind that lives at `place`: the first that takes it. The file takes
// every place that no other kind does.
const PlaceKind& KindAt(const char* place);

}  // namespace catalogue
