// An open for output that is closed before its first change (TINIT, before
// its sub-program writes the seed) leaves the catalogue still to be
// emptied. Its connection is then held, with its lock, for the next open
// in this run: an open of the same file for input-output takes it over,
// and its first change empties the catalogue with that change in one
// durable transaction, so the seed is never missing after a crash. Any
// other open, and the end of the run, empty the held catalogue and close
// it first.
#pragma once

#include <memory>

#include "catalogue_kind.h"
#include "file/file_catalogue.h"

namespace catalogue {

// Takes the connection of `file` (left with none) to hold. False, and
// nothing taken, when a connection is held already.
bool HoldEmptying(FileCatalogue* file);

// With a connection held: true with *kind set (or a failure status in
// *status) when the open of `path` in `mode` takes it over; false when the
// open goes on as usual, after the held catalogue was emptied and closed.
bool TakeHeld(const char* path, KeyedFile::Mode mode,
              std::unique_ptr<CatalogueKind>* kind, FileStatus* status);

// Empties the held catalogue, quietly, and closes it.
void FinishHeld();

}  // namespace catalogue
