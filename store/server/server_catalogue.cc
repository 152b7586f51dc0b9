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

// The open's round trip: the schema, pinned from here on, and the
// catalogue's tables as they stand there. *found: a catalogue, or neither
// table (which only an open for output accepts).
FileStatus ServerCatalogue::Look(Found* found) {
  unit_.BeginFindingSchema();
  int tables = unit_.AddBeforePin(kTablesSql);
  int declaration =
      unit_.Add(kDeclarationSql, 0, nullptr, nullptr, ServerUnit::Rows::kText);
  FileStatus status = unit_.Run(Phase::kOpen);
  // A declaration that is not there is found in the tables' answer.
  bool declared = status.Ok();
  if (!status.Ok() && unit_.failed() != declaration) return status;
  if (unit_.Schema() == nullptr) {
    NoteServerMessage("no schema in the search path to keep a catalogue in");
    return StatusOfFinding(Finding::kNoCatalogueThere);
  }
  conn_.set_schema(unit_.Schema());
  const PgResult& rows = unit_.Answer(tables);
  int listem = -1, declaration_row = -1;
  for (int row = 0; row < rows.Rows(); ++row)
    (Same(rows, row, 0, "listem") ? listem : declaration_row) = row;
  if (listem < 0 && declaration_row < 0) {
    *found = Found::kNothing;
    if (mode_ == Mode::kOutput) return kSuccess;
    NoteServerMessage("no catalogue in this schema (run TINIT first)");
    return StatusOfFinding(Finding::kNoCatalogueThere);
  }
  if (listem < 0 || declaration_row < 0 ||
      !Same(rows, listem, 1, "r") || !Same(rows, listem, 2, kListemColumns) ||
      !Same(rows, listem, 3, kListemConstraints) ||
      !Same(rows, declaration_row, 1, "r")) {
    NoteServerMessage("the table listem here is not a catalogue's");
    return StatusOfFinding(Finding::kNotCatalogue);
  }
  bool read_only = Same(rows, listem, 6, "on");
  if (!Same(rows, listem, 4, "t") || !Same(rows, declaration_row, 4, "t") ||
      (mode_ != Mode::kInput &&
       (read_only || !Same(rows, listem, 5, "t")))) {
    NoteServerMessage(read_only ? "the session may only read"
                                : "the role may not do what this program needs"
                                  " with the catalogue");
    return StatusOfFinding(Finding::kRoleMayNotChange);
  }
  if (!declared) return status;  // the declaration could not be read
  if (!DeclarationMatches(unit_.Answer(declaration))) {
    NoteServerMessage("the catalogue here has another declaration");
    return StatusOfFinding(Finding::kNotCatalogue);
  }
  *found = Found::kCatalogue;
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
// catalogue as it stands before or after, never between.
FileStatus ServerCatalogue::MakeOrEmpty(Found found) {
  unit_.Begin();
  if (found == Found::kNothing) {
    AddMaking();
  } else {
    unit_.Add(kEmptyServerSql);
  }
  unit_.Add(kSeedSql);
  return unit_.Run(Phase::kOpen);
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
