// A load on a server: one transaction over several units, items sent a
// batch at a time. Until the commit nothing of it is seen by others or
// kept: a lost connection or a killed program leaves the catalogue as it
// was, since the server undoes a transaction its connection leaves open.
#include <cstring>
#include <string>

#include "run_end.h"
#include "server/server_catalogue.h"

namespace catalogue {
namespace {

// The item TINIT stores: number 00000, every other byte 0x00.
constexpr Listem kSeed = {{'0', '0', '0', '0', '0'}, {}, {}, {}};

}  // namespace

FileStatus ServerCatalogue::LoadFailed(FileStatus status) {
  UndoLoad();
  return status;
}

FileStatus ServerCatalogue::BeginLoad(bool* holds_items) {
  position_.Park();
  *holds_items = false;
  batched_ = 0;
  const char* values[4] = {kSeed.number, kSeed.title, kSeed.package,
                           kSeed.artist};
  const int lengths[4] = {sizeof kSeed.number, sizeof kSeed.title,
                          sizeof kSeed.package, sizeof kSeed.artist};
  unit_.Begin(ServerUnit::Span::kBegin);
  int look = AddLookAgain();
  if (make_with_load_) {
    // Another session making them meanwhile holds this one back until it
    // commits (then they stand: made_meanwhile_) or for the lock's second.
    AddMaking();
    FileStatus status = unit_.Run(Phase::kOperation);
    made_meanwhile_ = !status.Ok() && MadeMeanwhileAsFailed();
    return status.Ok() ? kSuccess
                       : LoadFailed(AfterLookAgain(look, Mode::kOutput, status));
  }
  unit_.Add(kRemoveServerSql, 4, values, lengths);
  int any = unit_.Add(kAnyItemServerSql, 0, nullptr, nullptr, ServerUnit::Rows::kText);
  FileStatus status = unit_.Run(Phase::kOperation);
  if (!status.Ok()) return LoadFailed(AfterLookAgain(look, mode_, status));
  const PgResult& answer = unit_.Answer(any);
  *holds_items = answer.Rows() != 1 || answer.IsNull(0, 0) ||
                 std::strcmp(answer.Value(0, 0), "f") != 0;
  if (*holds_items) UndoLoad();
  return kSuccess;
}

FileStatus ServerCatalogue::SendBatch() {
  if (batched_ == 0) return kSuccess;
  const char* values[1] = {batch_};
  const int lengths[1] = {batched_ * static_cast<int>(sizeof(Listem))};
  batched_ = 0;
  unit_.Begin(ServerUnit::Span::kWithin);
  unit_.Add(kLoadSql, 1, values, lengths);
  FileStatus status = unit_.Run(Phase::kOperation);
  return status.Ok() ? kSuccess : LoadFailed(status);
}

FileStatus ServerCatalogue::Load(const Listem& item) {
  std::memcpy(batch_ + batched_ * sizeof(Listem), &item, sizeof(Listem));
  return ++batched_ == kLoadBatch ? SendBatch() : kSuccess;
}

FileStatus ServerCatalogue::CommitLoad() {
  FileStatus status = SendBatch();
  if (!status.Ok()) return status;
  unit_.Begin(ServerUnit::Span::kCommit);
  status = unit_.Run(Phase::kOperation);
  return status.Ok() ? kSuccess : LoadFailed(status);
}

// Quietly: the failure that led here is what is reported.
void ServerCatalogue::UndoLoad() {
  batched_ = 0;
  if (conn_.Lost()) return;
  std::string said = FailureDetail();
  unit_.Begin(ServerUnit::Span::kWithin);
  unit_.Add(kRollbackSql);
  unit_.Run(Phase::kOperation);
  SetFailureDetail(said.c_str());
}

}  // namespace catalogue
