// The open of a catalogue on a server, as its steps: load the client
// library, connect, and in one round trip find the catalogue's schema and
// check its tables there; an open for output then makes the tables where
// none are, or empties the catalogue, with its seed item. Nothing is held:
// every program opens beside every other.
#include "server/server_catalogue.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include "run_end.h"
#include "server/server_place_check.h"
#include "server/server_status.h"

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

FileStatus ServerCatalogue::Reach(const char* uri) {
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
  return conn_.Connect(*pq_, uri);
}

FileStatus ServerCatalogue::Open(const char* uri, Mode mode) {
  mode_ = mode;
  FileStatus status = Reach(uri);
  // Two TINITs that find no catalogue both make one: the one that comes
  // second finds it made and empties it instead.
  for (int attempt = 0; status.Ok(); ++attempt) {
    Found found = Found::kNothing;
    status = Look(&found);
    if (!status.Ok() || mode_ != Mode::kOutput) break;
    status = MakeOrEmpty(found);
    bool made_meanwhile =
        found == Found::kNothing && !status.Ok() && MadeMeanwhileAsFailed();
    if (!made_meanwhile || attempt > 0) break;
    status = kSuccess;
  }
  if (status.Ok()) SetFailureDetail("");
  return status;
}

// The open's round trip: the look at the schema (which pins it, or pins a
// path that reaches nothing of a place that is not a catalogue's), and the
// declaration there. *found: a catalogue, or neither table (which only an
// open for output accepts).
FileStatus ServerCatalogue::Look(Found* found) {
  unit_.BeginFindingSchema();
  int look = unit_.AddBeforePin(kPlaceCheckSql);
  int declaration =
      unit_.Add(kDeclarationSql, 0, nullptr, nullptr, ServerUnit::Rows::kText);
  FileStatus status = unit_.Run(Phase::kOpen);
  // A declaration that could not be read is judged by the look first.
  if (!status.Ok() && unit_.failed() != declaration) return status;
  bool make = false;
  FileStatus judged = JudgePlace(unit_.Answer(look), mode_, &make);
  if (!judged.Ok()) return judged;
  conn_.set_schema(unit_.Answer(look).Value(0, 0));
  *found = make ? Found::kNothing : Found::kCatalogue;
  if (make) return kSuccess;
  if (!status.Ok()) return status;
  if (!DeclarationMatches(unit_.Answer(declaration))) {
    NoteServerMessage("the catalogue here has another declaration");
    return StatusOfFinding(Finding::kNotCatalogue);
  }
  return kSuccess;
}

// The statements that make the two tables, with the declaration.
void ServerCatalogue::AddMaking() {
  unit_.Add(kCreateListemSql);
  unit_.Add(kCreateTitleIndexSql);
  unit_.Add(kCreatePackageIndexSql);
  unit_.Add(kCreateDeclarationSql);
  unit_.Add(kDeclareSql);
}

// The server says so in several ways, by which of its catalogs the clash
// was found in first: a table (42P07), a type or another object of that
// name (42710), or a row of its own catalogs (23505).
bool ServerCatalogue::MadeMeanwhileAsFailed() const {
  for (const char* state : {"42P07", "42710", "23505"})
    if (std::strcmp(unit_.failed_sqlstate(), state) == 0) return true;
  return false;
}

// TINIT's catalogue, in one transaction with its seed item: the two tables
// where neither stands (a failure leaves nothing made), or the items of
// the catalogue there removed. Programs running meanwhile go on with the
// catalogue as it stands before or after, never between. The look comes
// first again: a place that became another's since the open's look is
// then out of the path, and nothing in the unit reaches it.
FileStatus ServerCatalogue::MakeOrEmpty(Found found) {
  unit_.Begin();
  int look = AddLookAgain();
  if (found == Found::kNothing) {
    AddMaking();
  } else {
    unit_.Add(kEmptyServerSql);
  }
  unit_.Add(kSeedSql);
  return AfterLookAgain(look, mode_, unit_.Run(Phase::kOpen));
}

int ServerCatalogue::AddLookAgain() {
  return unit_.Add(kPlaceCheckSql, 0, nullptr, nullptr,
                   ServerUnit::Rows::kText);
}

FileStatus ServerCatalogue::AfterLookAgain(int look, Mode mode,
                                           FileStatus status) {
  if (status.Ok() || unit_.failed() == look || !unit_.Answer(look).Ok())
    return status;
  bool make = false;
  FileStatus judged = JudgePlace(unit_.Answer(look), mode, &make);
  return judged.Ok() ? status : judged;
}

// As an open for output that makes nothing: where the schema holds
// neither table, the load makes them in its own transaction.
FileStatus ServerCatalogue::OpenForLoad(const char* uri) {
  mode_ = Mode::kOutput;
  FileStatus status = Reach(uri);
  Found found = Found::kNothing;
  if (status.Ok()) status = Look(&found);
  make_with_load_ = found == Found::kNothing;
  mode_ = Mode::kInputOutput;
  if (status.Ok()) SetFailureDetail("");
  return status;
}

FileStatus OpenNewServerCatalogue(const char* uri,
                                  std::unique_ptr<CatalogueKind>* kind) {
  std::unique_ptr<ServerCatalogue> server = NewKind<ServerCatalogue>();
  if (server == nullptr) return StatusOfFinding(Finding::kOutOfMemory);
  FileStatus status = server->OpenForLoad(uri);
  if (status.Ok()) *kind = std::move(server);
  return status;
}

FileStatus OpenServerCatalogue(const char* uri, KeyedFile::Mode mode,
                               std::unique_ptr<CatalogueKind>* kind) {
  std::unique_ptr<ServerCatalogue> server = NewKind<ServerCatalogue>();
  if (server == nullptr) return StatusOfFinding(Finding::kOutOfMemory);
  FileStatus status = server->Open(uri, mode);
  if (status.Ok()) *kind = std::move(server);
  return status;
}

}  // namespace catalogue
