// The keyed file tunez.dat: open, close, read next, position, write,
// rewrite and delete by prime key. Every call leaves its two-character
// status in the handle and returns it. The catalogue is a file or a
// catalogue on a database server; the calls, their statuses and what they
// guarantee are the same for both.
#pragma once

#include <cstddef>
#include <memory>

#include "file_status.h"
#include "record.h"

namespace catalogue {

class CatalogueKind;

class KeyedFile {
 public:
  enum class Mode { kInput, kOutput, kInputOutput };
  enum class Rel { kEqual, kGreater, kNotLess };
  // kEndRun: a status outside classes "0", "1" and "2" (or "24") ends the
  // run inside the call (FatalFileError). kHandBack returns every status;
  // for tests and tools.
  enum class OnFailure { kEndRun, kHandBack };

  // `place`: a file's path or a server's postgresql:// URI; null for
  // where TUNEZ_CATALOGUE says (tunez.dat when it is unset or empty).
  explicit KeyedFile(OnFailure on_failure = OnFailure::kEndRun,
                     const char* place = nullptr);
  ~KeyedFile();  // closes quietly
  KeyedFile(const KeyedFile&) = delete;
  KeyedFile& operator=(const KeyedFile&) = delete;

  // Input shares the file with readers; input-output and output hold it
  // alone ("61" when that cannot be had within one second in all). A
  // catalogue on a server is held by no one: every program opens beside
  // every other, and any call may give "61" when it waited a second for an
  // item that another program is changing. Input
  // and input-output need the file ("35"); output empties a catalogue, also
  // through a link, and otherwise makes a new one, replacing only a regular
  // file with no other link that is not a catalogue ("37" for anything
  // else). "37" also when a file or directory it must write is read-only,
  // "39" when the file or a side file beside it is not to be trusted. The
  // read position starts before the first item in number order.
  FileStatus Open(Mode mode, CallSite site);
  FileStatus Close(CallSite site);

  // Copies the next item in the current key order into `area`: "00", or
  // "10" at the end (area unchanged), "46" after "10" or a failed Start.
  FileStatus ReadNext(Listem& area, CallSite site);

  // Makes `key` the current order and places the read position before the
  // first item whose key satisfies `rel` over the first `len` bytes of that
  // field in `area`: "00", or "23" (no valid position).
  FileStatus Start(Key key, Rel rel, std::size_t len, const Listem& area,
                   CallSite site);

  // Makes `key` the current order and places the read position before the
  // last item in it: "00", or "23" when the file holds no item.
  FileStatus StartLast(Key key, CallSite site);

  // Adds `area` as a new item: "00", "02" (its title or package existed),
  // "22" (the number exists; nothing written). Durable when it returns.
  FileStatus Write(const Listem& area, CallSite site);
  // Replace / remove the item with area's number: "00" ("02" as Write) or
  // "23". Neither disturbs the order that ReadNext follows. On a server,
  // also "23" when another program changed or removed the item since this
  // handle read or wrote it: nothing is changed then.
  FileStatus Rewrite(const Listem& area, CallSite site);
  FileStatus Delete(const Listem& area, CallSite site);

  FileStatus status() const { return status_; }
  bool is_open() const { return kind_ != nullptr; }

 private:
  FileStatus Gate(FileStatus status, CallSite site);
  // Open for output, or (`new_for_load`, CatalogueLoad's) through the
  // kind's open for a load where no catalogue is.
  FileStatus OpenAs(Mode mode, bool new_for_load, CallSite site);
  // The one way an open handle is closed: by Close, by the destructor and
  // at the end of the run.
  void Release();

  OnFailure on_failure_;
  const char* path_;
  Mode mode_ = Mode::kInput;
  std::unique_ptr<CatalogueKind> kind_;  // the catalogue, while open
  FileStatus status_ = kSuccess;

  friend void CloseAllFiles();
  friend class CatalogueLoad;
};

// Closes every handle that is still open, quietly. The end of the run
// calls it.
void CloseAllFiles();

}  // namespace catalogue
