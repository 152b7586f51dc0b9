#include "catalogue_copy.h"

#include <cstring>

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

// The item TINIT stores, which no listing shows: number 00000, every
// other byte 0x00.
bool IsSeed(const Listem& item) {
  static constexpr Listem kSeed = {{'0', '0', '0', '0', '0'}, {}, {}, {}};
  return std::memcmp(&item, &kSeed, sizeof item) == 0;
}

CopyResult CopyOnce(const char* from, const char* to, bool* made_meanwhile) {
  KeyedFile source(KeyedFile::OnFailure::kHandBack, from);
  FileStatus status = source.Open(KeyedFile::Mode::kInput, kSite);
  if (!status.Ok()) return Failed(CopyResult::kSourceFailed, status);
  CatalogueLoad target(to);
  bool holds_items = false;
  status = target.Begin(&holds_items);
  *made_meanwhile = target.made_meanwhile();
  if (!status.Ok()) return Failed(CopyResult::kTargetFailed, status);
  if (holds_items) return CopyResult{CopyResult::kTargetHolds, status, 0, ""};
  long items = 0;
  Listem item;
  while ((status = source.ReadNext(item, kSite)).Ok()) {
    if (!(status = target.Add(item)).Ok()) break;
    if (!IsSeed(item)) ++items;
  }
  if (status == kAtEnd) status = target.Commit();
  *made_meanwhile = target.made_meanwhile();
  if (!status.Ok()) return Failed(CopyResult::kCopyStopped, status);
  return CopyResult{CopyResult::kCopied, kSuccess, items, ""};
}

}  // namespace

CopyResult CopyCatalogue(const char* from, const char* to) {
  bool made_meanwhile = false;
  CopyResult result = CopyOnce(from, to, &made_meanwhile);
  // Another program made the target while this copy was being made aside:
  // the copy goes to that catalogue as to any other, if it holds no items.
  if (made_meanwhile) result = CopyOnce(from, to, &made_meanwhile);
  if (made_meanwhile) return CopyResult{CopyResult::kTargetHolds, kSuccess, 0, ""};
  return result;
}

}  // namespace catalogue
