// The open of a catalogue on a server, as its steps: load the client
// library, connect, set the session up, take the hold the mode needs
// within the open's second, and check the catalogue under it; an open for
// output makes the tables where none are, or empties the catalogue.
#include "server/server_catalogue.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include "server/server_place_check.h"
#include "server/server_status.h"
#include "lock_wait.h"
#include "run_end.h"

namespace catalogue {
namespace {

bool Same(const PgResult& r, int row, int column, const char* text) {
  return !r.IsNull(row, column) && std::strcmp(r.Value(row, column), text) == 0;
}

// The declaration rows, as text, against this program's.
bool DeclarationMatches(const PgResult& rows) {
  constexpr const char* kNames[] = {"number", "title", "package"};
  if (rows.Rows() != static_cast<int>(std::size(kKeyTable)) ||
      rows.Columns() != 6)
    return false;
  for (int i = 0; i < rows.Rows(); ++i) {
    const KeyDeclaration& k = kKeyTable[i];
    for (int column = 0; column < 6; ++column)
      if (rows.IsNull(i, column)) return false;
    if (std::atoi(rows.Value(i, 0)) != static_cast<int>(k.key) ||
        !Same(rows, i, 1, kNames[i]) ||
        std::atol(rows.Value(i, 2)) != static_cast<long>(k.offset) ||
        std::atol(rows.Value(i, 3)) != static_cast<long>(k.length) ||
        !Same(rows, i, 4, k.duplicates ? "t" : "f") ||
        std::atol(rows.Value(i, 5)) != static_cast<long>(kRecordLength))
      return false;
  }
  return true;
}

}  // namespace

FileStatus ServerCatalogue::Failed(const PgResult& result, Phase phase) {
  const char* message = result.Message();
  if (message == nullptr || message[0] == '\0')
    message = pq_->PQerrorMessage(conn_.get());
  NoteServerMessage(message);
  return StatusOfServer(result.Sqlstate(), conn_.Lost(), phase);
}

FileStatus ServerCatalogue::Open(const char* uri, Mode mode,
                                 long long deadline_ms) {
  mode_ = mode;
  const char* why = nullptr;
  if ((pq_ = Pq(&why)) == nullptr) {
    NoteServerMessage(why);
    return kIoFailure;
  }
  // The client library builds each page of items of many small blocks and
  // frees them all: kept by the allocator for the next page, rather than
  // given back to the system and faulted in again, they cost a listing
  // half its time less.
  mallopt(M_TRIM_THRESHOLD, 32 << 20);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  FileStatus status = conn_.Connect(*pq_, uri);
  if (!status.Ok()) return status;
  PgResult session = RunScript(*pq_, conn_.get(), kSessionSql);
  if (!session.Ok()) return Failed(session, Phase::kOpen);
  status = Hold(deadline_ms);
  if (status.Ok()) status = CheckOrMake();
  if (status.Ok()) SetFailureDetail("");
  return status;
}

// Readers share the hold; an updater has it alone. Tried again until the
// open's deadline, then "61".
FileStatus ServerCatalogue::Hold(long long deadline_ms) {
  for (;;) {
    PgResult held = RunScript(
        *pq_, conn_.get(), mode_ == Mode::kInput ? kHoldSharedSql : kHoldAloneSql);
    if (!held.Ok()) return Failed(held, Phase::kOpen);
    if (held.Rows() == 0) return kSuccess;  // no schema: the look says why
    if (Same(held, 0, 0, "t")) return kSuccess;
    if (NowMs() >= deadline_ms) {
      NoteServerMessage("another program holds the catalogue");
      return StatusOfFinding(Finding::kLockNotHad);
    }
    PauseBriefly();
  }
}

// The look at the schema, then the declaration read or the tables made,
// in one transaction under the search path the look pinned.
FileStatus ServerCatalogue::CheckOrMake() {
  PgResult begun = RunScript(*pq_, conn_.get(), "BEGIN");
  if (!begun.Ok()) return Failed(begun, Phase::kOpen);
  FileStatus status = Look();
  if (status.Ok()) {
    PgResult committed = RunScript(*pq_, conn_.get(), "COMMIT");
    if (!committed.Ok()) return Failed(committed, Phase::kOpen);
  } else if (!conn_.Lost()) {
    RunScript(*pq_, conn_.get(), "ROLLBACK");
  }
  return status;
}

FileStatus ServerCatalogue::Look() {
  PgResult look = RunScript(*pq_, conn_.get(), kPlaceCheckSql);
  if (!look.Ok()) return Failed(look, Phase::kOpen);
  bool make = false;
  FileStatus status = JudgePlace(look, mode_, &make);
  if (!status.Ok()) return status;
  if (make) {
    PgResult made = RunScript(*pq_, conn_.get(), kCreateSql);
    return made.Ok() ? kSuccess : Failed(made, Phase::kOpen);
  }
  PgResult rows = RunScript(*pq_, conn_.get(), kDeclarationSql);
  if (!rows.Ok()) return Failed(rows, Phase::kOpen);
  if (!DeclarationMatches(rows)) {
    NoteServerMessage("the catalogue here has another declaration");
    return StatusOfFinding(Finding::kNotCatalogue);
  }
  if (mode_ != Mode::kOutput) return kSuccess;
  PgResult emptied = RunScript(*pq_, conn_.get(), kEmptySql);
  return emptied.Ok() ? kSuccess : Failed(emptied, Phase::kOpen);
}

FileStatus OpenServerCatalogue(const char* uri, KeyedFile::Mode mode,
                               std::unique_ptr<CatalogueKind>* kind) {
  std::unique_ptr<ServerCatalogue> server = NewKind<ServerCatalogue>();
  if (server == nullptr) return StatusOfFinding(Finding::kOutOfMemory);
  // Within one second in all, like the file's open.
  FileStatus status = server->Open(uri, mode, NowMs() + 1000);
  if (status.Ok()) *kind = std::move(server);
  return status;
}

}  // namespace catalogue
