#include "catalogue_copy.h"

#include <algorithm>
#include <cstring>

#include "keyed_file.h"
#include "record.h"
#include "run_end.h"

namespace catalogue {
namespace {

using Mode = KeyedFile::Mode;
constexpr CallSite kSite{0};

// The item TINIT stores: number 00000, every other byte 0x00.
bool IsSeed(const Listem& item) {
  if (std::memcmp(item.number, "00000", sizeof item.number) != 0) return false;
  const char* rest = item.title;
  return std::all_of(rest, rest + sizeof(Listem) - sizeof item.number,
                     [](char c) { return c == '\0'; });
}

CopyResult Failed(CopyResult::What what, FileStatus status, long items = 0) {
  return CopyResult{what, status, items, FailureDetail()};
}

// Takes the target alone and leaves it with no item: made where there is
// no catalogue, its seed deleted. kCopied when it is ready.
CopyResult TakeEmptyTarget(KeyedFile& target) {
  FileStatus status = target.Open(Mode::kInputOutput, kSite);
  if (status == kMissing) {
    status = target.Open(Mode::kOutput, kSite);
    if (!status.Ok()) return Failed(CopyResult::kTargetFailed, status);
    return CopyResult{CopyResult::kCopied, kSuccess, 0, ""};
  }
  if (!status.Ok()) return Failed(CopyResult::kTargetFailed, status);
  Listem item;
  bool seed = false;
  while ((status = target.ReadNext(item, kSite)).Ok()) {
    if (!IsSeed(item)) return CopyResult{CopyResult::kTargetHolds, status, 0, ""};
    seed = true;
  }
  if (status != kAtEnd) return Failed(CopyResult::kTargetFailed, status);
  if (seed && !(status = target.Delete(item, kSite)).Ok())
    return Failed(CopyResult::kTargetFailed, status);
  return CopyResult{CopyResult::kCopied, kSuccess, 0, ""};
}

}  // namespace

CopyResult CopyCatalogue(const char* from, const char* to) {
  KeyedFile source(KeyedFile::OnFailure::kHandBack, from);
  KeyedFile target(KeyedFile::OnFailure::kHandBack, to);
  FileStatus status = source.Open(Mode::kInput, kSite);
  if (!status.Ok()) return Failed(CopyResult::kSourceFailed, status);
  CopyResult taken = TakeEmptyTarget(target);
  if (taken.what != CopyResult::kCopied) return taken;
  long items = 0;
  Listem item;
  while ((status = source.ReadNext(item, kSite)).Ok()) {
    FileStatus written = target.Write(item, kSite);
    if (!written.Ok() && written != kDuplicateAlternate)
      return Failed(CopyResult::kCopyStopped, written, items);
    ++items;
  }
  if (status != kAtEnd) return Failed(CopyResult::kCopyStopped, status, items);
  status = target.Close(kSite);
  if (!status.Ok()) return Failed(CopyResult::kCopyStopped, status, items);
  return CopyResult{CopyResult::kCopied, kSuccess, items, ""};
}

}  // namespace catalogue
