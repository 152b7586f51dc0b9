/*
 * Gives a test one catalogue interface over two stores. For a file, calls go to helpers working on
 * the file in the test's directory; for a server, they go through libpq to a schema made by the
 * constructor and dropped by the destructor. The schema stands in the search_path of the
 * catalogue's URI, so unqualified table names in programs and in test SQL land there. Each server
 * call opens a connection of its own, so no session state carries over to the next.
 */
#include "both_kinds.h"

#include <libpq-fe.h>

#include <random>

#include "built_programs.h"
#include "child_process.h"
#include "escaped.h"
#include "screen_text.h"
#include "test_server.h"

namespace {

using harness::Padded;

// Owns one connection for a scope; a copy would call PQfinish twice on the same PGconn.
class Connection {
 public:
  explicit Connection(const std::string& uri)
      : conn_(PQconnectdb(uri.c_str())) {
    // By default libpq prints notices, such as those of DROP ... CASCADE, on stderr.
    PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
  }
  ~Connection() { PQfinish(conn_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  PGconn* get() const { return conn_; }
  bool ok() const { return PQstatus(conn_) == CONNECTION_OK; }

 private:
  PGconn* conn_;
};

// Takes a column in binary format: a null or another width gives "<BAD>", all zero bytes "<0>",
// anything else its text without trailing blanks, so "LP" and six blanks at width 8 gives "LP".
std::string Field(PGresult* r, int row, int column, std::size_t width) {
  if (PQgetisnull(r, row, column) ||
      static_cast<std::size_t>(PQgetlength(r, row, column)) != width)
    return "<BAD>";
  std::string bytes(PQgetvalue(r, row, column), width);
  if (bytes == std::string(width, '\0')) return "<0>";
  // For an all-blank field npos + 1 wraps to 0, and the whole string is erased.
  bytes.erase(bytes.find_last_not_of(' ') + 1);
  return bytes;
}

// Sixteen hex digits from a random number keep tests that share a server apart, and the name needs
// no quoting in SQL or in a URI.
std::string NewSchemaName() {
  std::random_device random;
  std::uniform_int_distribution<unsigned long long> any;
  char name[32];
  std::snprintf(name, sizeof name, "t_%016llx", any(random));
  return name;
}

}  // namespace

// PQexec runs several statements in one string as one transaction, so the constructor gets both
// schema and domain or neither.
std::string ServerExec(const std::string& uri, const std::string& sql) {
  Connection c(uri);
  if (!c.ok()) return PQerrorMessage(c.get());
  PGresult* r = PQexec(c.get(), sql.c_str());
  ExecStatusType s = PQresultStatus(r);
  std::string error = s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK
                          ? ""
                          : PQresultErrorMessage(r);
  PQclear(r);
  return error;
}

std::vector<std::string> ServerRows(const std::string& uri,
                                    const std::string& sql) {
  Connection c(uri);
  if (!c.ok()) return {std::string("<cannot connect> ") + PQerrorMessage(c.get())};
  PGresult* r = PQexec(c.get(), sql.c_str());
  std::vector<std::string> rows;
  // A failure becomes a row itself, so a comparison with expected rows shows the message; such a
  // result has no tuples for the loop below.
  if (PQresultStatus(r) != PGRES_TUPLES_OK)
    rows.push_back(std::string("<failed> ") + PQresultErrorMessage(r));
  for (int i = 0; i < PQntuples(r); ++i) {
    std::string row;
    for (int j = 0; j < PQnfields(r); ++j) {
      if (j > 0) row += '|';
      row += PQgetvalue(r, i, j);
    }
    rows.push_back(row);
  }
  PQclear(r);
  return rows;
}

TestCatalogue::TestCatalogue(Kind kind)
    : TestCatalogue(kind, kind == Kind::kServer ? SharedServerUri() : "") {}

TestCatalogue::TestCatalogue(Kind kind, const std::string& server_uri)
    : kind_(kind), base_(server_uri) {
  if (kind_ != Kind::kServer) return;
  const std::string& base = base_;
  if (base.empty()) return;
  schema_ = NewSchemaName();
  // The %3D is an encoded '=' inside the value of `options`. Since this adds the '?', the base
  // must have no parameters yet, and later ones are appended with '&'.
  uri_ = base + "?options=-csearch_path%3D" + schema_;
  std::string error = ServerExec(base, "CREATE SCHEMA " + schema_ +
                                           "; CREATE DOMAIN " + schema_ +
                                           ".blob AS bytea");
  if (!error.empty()) ADD_FAILURE() << "schema not made: " << error;
}

TestCatalogue::~TestCatalogue() {
  if (!schema_.empty()) ServerExec(base_, "DROP SCHEMA " + schema_ + " CASCADE");
}

std::string TestCatalogue::place() const {
  return kind_ == Kind::kFile ? dir_.File() : uri_;
}

harness::ProcessResult TestCatalogue::Run(const char* program, const std::string& input,
                             int timeout_ms) const {
  harness::ChildOptions options;
  options.file = harness::ProgramPath(program);
  options.argv = {program};
  options.dir = dir_.path();
  if (kind_ == Kind::kServer) options.env = {"TUNEZ_CATALOGUE=" + uri_};
  return harness::RunChild(options, input, timeout_ms);
}

// A failed ASSERT leaves only this function: no item is placed, but the calling test runs on.
void TestCatalogue::Make(const std::vector<PlacedItem>& items) const {
  harness::ProcessResult r = Run("TINIT", "");
  ASSERT_EQ(0, r.exit_code) << harness::Escaped(r.err);
  for (const PlacedItem& item : items) Place(item);
}

void TestCatalogue::Place(const PlacedItem& item) const {
  if (kind_ == Kind::kFile) {
    PlaceItem(dir_.File(), item.number, item.title, item.package, item.artist);
    return;
  }
  Connection c(uri_);
  const std::string fields[] = {Padded(item.number, 5), Padded(item.title, 32),
                                Padded(item.package, 8),
                                Padded(item.artist, 32)};
  const char* values[4];
  int lengths[4], formats[4];
  for (int i = 0; i < 4; ++i) {
    // These pointers reach into `fields`, which must outlive the PQexecParams call.
    values[i] = fields[i].data();
    lengths[i] = static_cast<int>(fields[i].size());
    // Binary format sends exactly `lengths[i]` bytes, so a NUL inside a title is kept; a text
    // value would end there.
    formats[i] = 1;
  }
  PGresult* r = PQexecParams(
      c.get(),
      "INSERT INTO listem VALUES ($1::bytea, $2::bytea, $3::bytea, $4::bytea)",
      4, nullptr, values, lengths, formats, 0);
  if (PQresultStatus(r) != PGRES_COMMAND_OK)
    ADD_FAILURE() << "not placed: " << PQresultErrorMessage(r);
  PQclear(r);
}

std::vector<std::string> TestCatalogue::Items() const {
  if (kind_ == Kind::kFile) return ::Items(dir_.File());
  Connection c(uri_);
  // The last argument asks for binary results, which Field's width check needs: as hex text a
  // 5-byte number would be 12 characters long.
  PGresult* r = PQexecParams(c.get(),
                             "SELECT number, title, package, artist FROM "
                             "listem ORDER BY number",
                             0, nullptr, nullptr, nullptr, nullptr, 1);
  std::vector<std::string> items;
  if (PQresultStatus(r) != PGRES_TUPLES_OK) items.push_back("<no listem>");
  for (int i = 0; i < PQntuples(r); ++i)
    items.push_back(Field(r, i, 0, 5) + "|" + Field(r, i, 1, 32) + "|" +
                    Field(r, i, 2, 8) + "|" + Field(r, i, 3, 32));
  PQclear(r);
  return items;
}

void TestCatalogue::Exec(const char* sql) const {
  if (kind_ == Kind::kFile) {
    ExecSql(dir_.File(), sql);
    return;
  }
  std::string error = ServerExec(uri_, sql);
  if (!error.empty()) ADD_FAILURE() << sql << ": " << error;
}

std::string TestCatalogue::Integrity() const {
  if (kind_ == Kind::kFile) return IntegrityCheck(dir_.File());
  // The server keeps its own pages; what matters here is that every item
  // is whole and the two tables are a catalogue's.
  std::vector<std::string> rows = ServerRows(
      uri_,
      "SELECT count(*) FILTER (WHERE octet_length(number) <> 5 OR "
      "octet_length(title) <> 32 OR octet_length(package) <> 8 OR "
      "octet_length(artist) <> 32), (SELECT count(*) FROM listem_declaration) "
      "FROM listem");
  // "0|3" means no item of a wrong width and three declaration rows. One short title would give
  // "1|3", which is returned as the description, as is the text of a failed query.
  return rows == std::vector<std::string>{"0|3"} ? "ok"
                                                 : (rows.empty() ? "" : rows[0]);
}

std::string TestCatalogue::Snapshot() const {
  if (kind_ == Kind::kFile) return ReadFileBytes(dir_.File());
  std::string all;
  // Without ORDER BY the server may return the same rows in another order, and equal catalogues
  // would compare as different.
  for (const std::string& row : ServerRows(
           uri_,
           "SELECT number, title, package, artist FROM listem ORDER BY number"))
    all += row + "\n";
  for (const std::string& row :
       ServerRows(uri_, "SELECT * FROM listem_declaration ORDER BY 1"))
    all += row + "\n";
  return all;
}
