// A load of items into a catalogue that holds none, as one transaction:
// after Commit every item added is stored, durably; before it none is. A
// failure, a kill or a lost connection at any moment leaves the catalogue
// as Begin found it. For moving a catalogue; the programs use KeyedFile.
#pragma once

#include "file_status.h"
#include "keyed_file.h"
#include "record.h"

namespace catalogue {

class CatalogueLoad {
 public:
  // `place` as KeyedFile's.
  explicit CatalogueLoad(const char* place);
  ~CatalogueLoad();  // a load not committed is undone quietly
  CatalogueLoad(const CatalogueLoad&) = delete;
  CatalogueLoad& operator=(const CatalogueLoad&) = delete;

  // Takes the catalogue alone, as an open for input-output does, or, where
  // there is none, makes one with the load that no other program sees
  // until the commit, and begins the load. The seed item that TINIT stores is replaced by what
  // the load adds. "00"; *holds_items when the catalogue holds any other
  // item, and then nothing is changed and nothing may be added. Otherwise
  // the statuses of KeyedFile::Open.
  FileStatus Begin(bool* holds_items);

  // Adds `item` to the load: "00", or "22" (its number was added before),
  // "24", "30". After anything but "00" the load is undone.
  FileStatus Add(const Listem& item);

  // Stores every item added, durably, and lets go of the catalogue: "00",
  // or a failure, and then nothing of the load is stored.
  FileStatus Commit();

  // After Begin, Add or Commit failed: whether the load found no catalogue
  // and another program made one there meanwhile, so that nothing of the
  // load was placed. A new load then finds that one.
  bool made_meanwhile() const { return made_meanwhile_; }

 private:
  FileStatus Undone(FileStatus status);

  KeyedFile file_;
  bool loading_ = false;
  bool made_meanwhile_ = false;
};

}  // namespace catalogue
