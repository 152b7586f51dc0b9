/*
 * Copies a catalogue item by item, in the order ReadNext gives, into a CatalogueLoad that goes
 * through Begin, Add for each item, and Commit. The result names the stage that stopped it, or the
 * number of items copied.
 */
#include "catalogue_copy.h"

#include "catalogue_load.h"
#include "keyed_file.h"
#include "record.h"
#include "run_end.h"

namespace catalogue {
namespace {

constexpr CallSite kSite{0};

CopyResult Failed(CopyResult::What what, FileStatus status) {
  return CopyResult{what, status, 0, FailureDetail()};
}

}  // namespace

CopyResult CopyCatalogue(const char* from, const char* to) {
  KeyedFile source(KeyedFile::OnFailure::kHandBack, from);
  FileStatus status = source.Open(KeyedFile::Mode::kInput, kSite);
  if (!status.Ok()) return Failed(CopyResult::kSourceFailed, status);
  CatalogueLoad target(to);
  bool holds_items = false;
  status = target.Begin(&holds_items);
  if (!status.Ok()) return Failed(CopyResult::kTargetFailed, status);
  // The status here is the successful one from Begin; the refusal shows in kTargetHolds alone.
  if (holds_items) return CopyResult{CopyResult::kTargetHolds, status, 0, ""};
  long items = 0;
  Listem item;
  while ((status = source.ReadNext(item, kSite)).Ok()) {
    if (!(status = target.Add(item)).Ok())
      return Failed(CopyResult::kCopyStopped, status);
    ++items;
  }
  // The loop ends on any status that is not Ok; anything but kAtEnd means the source was not read
  // through, so Commit is not reached.
  if (status != kAtEnd) return Failed(CopyResult::kCopyStopped, status);
  if (!(status = target.Commit()).Ok())
    return Failed(CopyResult::kCopyStopped, status);
  return CopyResult{CopyResult::kCopied, kSuccess, items, ""};
}

}  // namespace catalogue
