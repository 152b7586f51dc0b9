// A load on a server: one transaction, items sent a batch at a time. Until
// the commit nothing of it is seen by others or kept: a lost connection or
// a killed program leaves the catalogue as it was, since the server undoes
// a transaction its connection leaves open.
#include <cstring>

#include "server/server_catalogue.h"

namespace catalogue {
namespace {

// The item TINIT stores: number 00000, every other byte 0x00.
constexpr Listem kSeed = {{'0', '0', '0', '0', '0'}, {}, {}, {}};

}  // namespace

FileStatus ServerCatalogue::LoadFailed(const PgResult& result) {
  FileStatus status = Failed(result, Phase::kOperation);
  UndoLoad();
  return status;
}

FileStatus ServerCatalogue::BeginLoad(bool* holds_items) {
  Park();
  *holds_items = false;
  batched_ = 0;
  PgResult begun = RunScript(*pq_, conn_.get(), "BEGIN");
  if (!begun.Ok()) return Failed(begun, Phase::kOperation);
  const char* values[4] = {kSeed.number, kSeed.title, kSeed.package,
                           kSeed.artist};
  const int lengths[4] = {sizeof kSeed.number, sizeof kSeed.title,
                          sizeof kSeed.package, sizeof kSeed.artist};
  PgResult removed = RunPrepared(*pq_, conn_.get(), kSeedRemovalServerSql,
                                 &seed_removal_prepared_, 4, values, lengths);
  if (!removed.Ok()) return LoadFailed(removed);
  PgResult any = RunScript(*pq_, conn_.get(), kAnyItemSql);
  if (!any.Ok()) return LoadFailed(any);
  *holds_items = any.Rows() != 1 || any.IsNull(0, 0) ||
                 std::strcmp(any.Value(0, 0), "f") != 0;
  if (*holds_items) UndoLoad();
  return kSuccess;
}

FileStatus ServerCatalogue::SendBatch() {
  if (batched_ == 0) return kSuccess;
  const char* values[1] = {batch_};
  const int lengths[1] = {batched_ * static_cast<int>(sizeof(Listem))};
  PgResult sent = RunPrepared(*pq_, conn_.get(), kLoadServerSql,
                              &load_prepared_, 1, values, lengths);
  batched_ = 0;
  return sent.Ok() ? kSuccess : LoadFailed(sent);
}

FileStatus ServerCatalogue::Load(const Listem& item) {
  std::memcpy(batch_ + batched_ * sizeof(Listem), &item, sizeof(Listem));
  return ++batched_ == kLoadBatch ? SendBatch() : kSuccess;
}

FileStatus ServerCatalogue::CommitLoad() {
  FileStatus status = SendBatch();
  if (!status.Ok()) return status;
  PgResult committed = RunScript(*pq_, conn_.get(), "COMMIT");
  return committed.Ok() ? kSuccess : LoadFailed(committed);
}

void ServerCatalogue::UndoLoad() {
  batched_ = 0;
  if (!conn_.Lost()) RunScript(*pq_, conn_.get(), "ROLLBACK");
}

}  // namespace catalogue
