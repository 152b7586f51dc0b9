// The catalogue on a PostgreSQL server of this machine beside the same
// catalogue as a file, and beside the same statements issued directly with
// the client library, on 99,999 items; each pair timed in turns. Prints one
// markdown table.
//   server_bench [work folder]   (default: a new folder in the build folder)
// CATALOGUE_BENCH_BEFORE: the bin folder of an earlier build, for the
// start-up of a file catalogue before the server kind came.
#include <arpa/inet.h>
#include <libpq-fe.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_catalogue.h"
#include "built_programs.h"
#include "bench_items.h"
#include "fail.h"
#include "in_turns.h"
#include "keyed_file.h"
#include "machine.h"
#include "result_table.h"
#include "server/server_sql.h"
#include "timed_process.h"
#include "title_search.h"
#include "work_dir.h"

#ifndef PG_TEST_SERVER_SCRIPT
#error "PG_TEST_SERVER_SCRIPT must name tests/server/pg_test_server.sh"
#endif

namespace {

using bench::Clock;
using bench::InTurns;
using bench::Launch;
using bench::Medians;
using bench::Seconds;
using bench::Since;
using catalogue::CallSite;
using catalogue::KeyedFile;
using catalogue::Listem;

constexpr int kMax = bench::kMaxItems;
constexpr int kWarmUps = 3;
constexpr int kListingRuns = 15;
constexpr int kStartRuns = 31;
constexpr int kSearches = 2001;
constexpr int kChanges = 101;
constexpr CallSite kSite{0x0001};

std::string FirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// The bench's own server, on a disk (in /var/tmp, which its own user can
// reach wherever the build lies; every commit synced), stopped and removed
// at the end.
class Server {
 public:
  Server() {
    char pattern[] = "/var/tmp/catalogue-bench-server-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) bench::Fail("cannot make a folder in /var/tmp");
    parent_ = made;
    chmod(made, 0755);
    dir_ = parent_ + "/server";
    if (!Script("start")) bench::Fail("the bench's server did not start");
    uri_ = FirstLine(dir_ + "/socket_uri") + "&options=-csearch_path%3Dbench";
  }
  ~Server() {
    Script("stop");
    rmdir(parent_.c_str());
  }
  const std::string& uri() const { return uri_; }

 private:
  bool Script(const char* action) {
    std::string command = std::string("bash '") + PG_TEST_SERVER_SCRIPT +
                          "' " + action + " '" + dir_ + "'";
    return std::system(command.c_str()) == 0;
  }
  std::string parent_, dir_, uri_;
};

// A connection of the bench's own, as a program that uses the client
// library directly would hold one.
class Direct {
 public:
  explicit Direct(const std::string& uri) : conn_(PQconnectdb(uri.c_str())) {
    if (PQstatus(conn_) != CONNECTION_OK)
      bench::Fail(std::string("cannot connect: ") + PQerrorMessage(conn_));
    Run("SET synchronous_commit = on");
  }
  ~Direct() { PQfinish(conn_); }
  void Run(const char* sql) {
    PGresult* r = PQexec(conn_, sql);
    ExecStatusType s = PQresultStatus(r);
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
      bench::Fail(std::string(sql) + ": " + PQresultErrorMessage(r));
    PQclear(r);
  }
  void Prepare(const char* name, const char* sql) {
    PGresult* r = PQprepare(conn_, name, sql, 0, nullptr);
    if (PQresultStatus(r) != PGRES_COMMAND_OK)
      bench::Fail(std::string(sql) + ": " + PQresultErrorMessage(r));
    PQclear(r);
  }
  // One prepared statement, one round trip; rows as bytes.
  int Exec(const char* name, int count, const char* const* values,
           const int* lengths) {
    const int formats[4] = {1, 1, 1, 1};
    return Rows(name, PQexecPrepared(conn_, name, count, values, lengths,
                                     formats, 1));
  }
  // One statement sent unnamed, as a client that keeps nothing on the
  // server between statements sends it: parsed and planned each time.
  int ExecOnce(const char* sql, int count, const char* const* values,
               const int* lengths) {
    const int formats[7] = {1, 1, 1, 1, 1, 1, 1};
    return Rows(sql, PQexecParams(conn_, sql, count, nullptr, values, lengths,
                                  formats, 1));
  }

 private:
  static int Rows(const char* what, PGresult* r) {
    ExecStatusType s = PQresultStatus(r);
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
      bench::Fail(std::string(what) + ": " + PQresultErrorMessage(r));
    // The rows answered, or the rows a statement without an answer changed.
    int rows = s == PGRES_TUPLES_OK ? PQntuples(r) : std::atoi(PQcmdTuples(r));
    PQclear(r);
    return rows;
  }
  PGconn* conn_;
};

// The server's catalogue: TINIT, then the items of the file's catalogue,
// placed in one transaction.
void FillServer(const std::string& dir, const std::string& uri) {
  Direct direct(uri.substr(0, uri.find("&options")));
  direct.Run("DROP SCHEMA IF EXISTS bench CASCADE");
  direct.Run("CREATE SCHEMA bench");
  Launch init(harness::ProgramPath("TINIT"), dir);
  init.env = {"TUNEZ_CATALOGUE=" + uri};
  bench::RunTimed(init);
  Direct in(uri);
  in.Prepare("place", "INSERT INTO listem VALUES ($1::bytea, $2::bytea, "
                      "$3::bytea, $4::bytea)");
  in.Run("BEGIN");
  for (int n = 1; n <= kMax; ++n) {
    Listem item = bench::ItemAt(n);
    const char* values[] = {item.number, item.title, item.package, item.artist};
    const int lengths[] = {5, 32, 8, 32};
    in.Exec("place", 4, values, lengths);
  }
  in.Run("COMMIT");
  in.Run("VACUUM ANALYZE listem");
}

Launch Listing(const char* program, const std::string& dir,
               const std::string& out, const std::string& uri = "") {
  Launch launch(harness::ProgramPath(program), dir);
  launch.output = out;
  if (!uri.empty()) launch.env = {"TUNEZ_CATALOGUE=" + uri};
  return launch;
}

double ToExit(const Launch& launch) { return bench::RunTimed(launch).seconds; }

double ToFirstByte(const Launch& launch) {
  double s = bench::RunTimed(launch).first_out_seconds;
  if (s < 0) bench::Fail(launch.path + " showed nothing");
  return s;
}

// Whole listings to a file: on the server against the file, and against
// psql writing the same rows in the same order.
void Listings(bench::ResultTable& table, const std::string& file_dir,
              const std::string& uri, const std::string& out) {
  for (const char* program : {"TLIST", "TLIST2"}) {
    Launch on_server = Listing(program, file_dir, out, uri);
    Launch on_file = Listing(program, file_dir, out);
    Medians m = InTurns(kListingRuns, kWarmUps, [&] { return ToExit(on_server); },
                        [&] { return ToExit(on_file); });
    table.AddRatio(std::string(program) +
                       " whole listing to a file, 99,999 items, on the server",
                   Seconds(m.figure), Seconds(m.limit) + " from the file",
                   m.ratio(), 2);
    if (std::strcmp(program, "TLIST") != 0) continue;
    Launch copy("/usr/bin/psql", file_dir);
    copy.args = {"-X", "-q", uri,
                 "-c",
                 "COPY (SELECT number, title, package, artist FROM listem "
                 "ORDER BY title, number) TO STDOUT"};
    copy.output = out;
    Medians c = InTurns(kListingRuns, kWarmUps, [&] { return ToExit(on_server); },
                        [&] { return ToExit(copy); });
    table.AddRatio("TLIST whole listing to a file, 99,999 items, on the server",
                   Seconds(c.figure), Seconds(c.limit) + " psql COPY",
                   c.ratio(), 3);
  }
}

// Whole listings on the server against the libpq client fetching the same
// rows with one statement and writing the same bytes (checked), the same
// listing from the file beside them; and the start-up to the first output
// against the client's connect and one statement, one round trip on an
// open connection beside them.
void AgainstTheClient(bench::ResultTable& table, const std::string& file_dir,
                      const std::string& uri, const std::string& work) {
  std::string enter = work + "/enter.txt";
  std::ofstream(enter, std::ios::binary) << std::string(kMax / 18 + 2, '\r');
  for (const char* key : {"title", "package"}) {
    const char* program = std::strcmp(key, "title") == 0 ? "TLIST" : "TLIST2";
    Launch on_server = Listing(program, file_dir, work + "/server.txt", uri);
    on_server.input = enter;
    Launch on_file = Listing(program, file_dir, work + "/file.txt");
    on_file.input = enter;
    Launch client(harness::ProgramPath("pq_client"), file_dir);
    client.args = {uri, "list", key};
    client.output = work + "/client.txt";
    bench::RunTimed(on_server);
    bench::RunTimed(client);
    std::ifstream a(on_server.output, std::ios::binary), b(client.output, std::ios::binary);
    if (!std::equal(std::istreambuf_iterator<char>(a), std::istreambuf_iterator<char>(),
                    std::istreambuf_iterator<char>(b), std::istreambuf_iterator<char>()))
      bench::Fail(std::string("the libpq client did not write what ") + program +
                  " writes");
    std::vector<bench::Series> s = bench::InRounds(
        kListingRuns, kWarmUps,
        {[&] { return ToExit(on_server); }, [&] { return ToExit(client); },
         [&] { return ToExit(on_file); }});
    bench::Floor floor{"from the file", s[2]};
    table.AddAnchored(std::string(program) +
                          " whole listing to a file, 99,999 items, on the server",
                      s[0], "libpq client", s[1], 1.2, &floor);
  }
  Launch first = Listing("TLIST", file_dir, "", uri);
  Launch client(harness::ProgramPath("pq_client"), file_dir);
  client.args = {uri, "first", "title"};
  Direct open(uri);
  auto round_trip = [&] {
    Clock::time_point start = Clock::now();
    open.Run("SELECT 1");
    return Since(start);
  };
  std::vector<bench::Series> s = bench::InRounds(
      kStartRuns, kWarmUps,
      {[&] { return ToFirstByte(first); }, [&] { return ToFirstByte(client); },
       round_trip});
  bench::Floor floor{"one libpq round trip", s[2]};
  table.AddAnchored("TLIST start-up to first output, on the server", s[0],
                    "libpq connect + one statement", s[1], 1.3, &floor);
}

// The title search of the change and delete programs against the same
// statement sent directly, unnamed.
void TitleSearch(bench::ResultTable& table, const std::string& uri) {
  KeyedFile file(KeyedFile::OnFailure::kHandBack, uri.c_str());
  if (!file.Open(KeyedFile::Mode::kInputOutput, kSite).Ok())
    bench::Fail("cannot open the server's catalogue");
  Direct direct(uri);
  const char* sql = catalogue::kServerOrderSql[1].seek.c_str();
  bench::Random ours(7), theirs(7);
  auto search = [&] {
    Listem area;
    std::memset(&area, ' ', sizeof area);
    std::memcpy(area.title, bench::ItemAt(ours.Item(kMax)).title,
                sizeof area.title);
    Clock::time_point start = Clock::now();
    if (!catalogue::SearchTitle(file, area, kSite, kSite))
      bench::Fail("a title search found nothing");
    return Since(start);
  };
  auto direct_search = [&] {
    Listem item = bench::ItemAt(theirs.Item(kMax));
    const char* values[] = {item.title};
    const int lengths[] = {32};
    Clock::time_point start = Clock::now();
    if (direct.ExecOnce(sql, 1, values, lengths) == 0)
      bench::Fail("the direct search found nothing");
    return Since(start);
  };
  Medians m = InTurns(kSearches, kWarmUps * 10, search, direct_search);
  table.AddRatio("title search (start + read next), 99,999 items, on the server",
                 Seconds(m.figure), Seconds(m.limit) + " one SELECT",
                 m.ratio(), 1.5);
}

// Durable deletes, adds and rewrites of items, against the same statements
// sent directly and unnamed on a connection of the bench's own, each
// committed as it runs.
void DurableChanges(bench::ResultTable& table, const std::string& uri) {
  KeyedFile file(KeyedFile::OnFailure::kHandBack, uri.c_str());
  if (!file.Open(KeyedFile::Mode::kInputOutput, kSite).Ok())
    bench::Fail("cannot open the server's catalogue");
  Direct direct(uri);
  // The rewrite names the item as it stands and gives it the same fields.
  struct Step {
    const char* name;
    const char* direct;
    const char* sql;
    int count;
    catalogue::FileStatus (KeyedFile::*change)(const Listem&, CallSite);
  } steps[] = {
      {"delete", "remove", catalogue::kRemoveServerSql.c_str(), 4,
       &KeyedFile::Delete},
      {"write (add)", "add", catalogue::kInsertServerSql.c_str(), 4,
       &KeyedFile::Write},
      {"rewrite", "rewrite", catalogue::kUpdateServerSql.c_str(), 7,
       &KeyedFile::Rewrite},
  };
  for (const Step& step : steps) {
    // Ours on items from 1 up, the direct ones from 50,001 up: the delete
    // takes them away, the add puts them back, the rewrite changes them.
    int ours = 1, theirs = 50001;
    auto change = [&] {
      Listem item = bench::ItemAt(ours++);
      Clock::time_point start = Clock::now();
      catalogue::FileStatus s = (file.*step.change)(item, kSite);
      if (!s.Ok() && s != catalogue::kDuplicateAlternate)
        bench::Fail(std::string(step.name) + " failed");
      return Since(start);
    };
    auto direct_change = [&] {
      Listem item = bench::ItemAt(theirs++);
      const char* values[] = {item.number, item.title,   item.package,
                              item.artist, item.title,   item.package,
                              item.artist};
      const int lengths[] = {5, 32, 8, 32, 32, 8, 32};
      Clock::time_point start = Clock::now();
      if (direct.ExecOnce(step.sql, step.count, values, lengths) != 1)
        bench::Fail(std::string("the direct ") + step.direct +
                    " changed no item");
      return Since(start);
    };
    Medians m = InTurns(kChanges, kWarmUps, change, direct_change);
    table.AddRatio(std::string("durable ") + step.name +
                       ", 99,999 items, on the server",
                   Seconds(m.figure),
                   Seconds(m.limit) + " one " + step.direct + " statement",
                   m.ratio(), 1.5);
  }
}

// tunez-move of the whole catalogue, one run each way: from the server to
// a new file, and from the file into a new schema on the server.
void Moves(bench::ResultTable& table, const std::string& file_dir,
           const std::string& moved_dir, const std::string& uri) {
  std::string target = uri.substr(0, uri.rfind("%3D") + 3) + "bench_moved";
  Launch schema("/usr/bin/psql", file_dir);
  schema.args = {"-X", "-q", uri, "-c", "CREATE SCHEMA bench_moved"};
  bench::RunTimed(schema);
  struct Way {
    const char* figure;
    std::string from, to;
  } ways[] = {
      {"tunez-move, 99,999 items, server to a new file", uri,
       moved_dir + "/tunez.dat"},
      {"tunez-move, 99,999 items, file to a new schema", file_dir + "/tunez.dat",
       target},
  };
  for (const Way& way : ways) {
    Launch move(harness::ProgramPath("tunez-move"), file_dir);
    move.args = {way.from, way.to};
    harness::ProcessResult r = bench::RunTimed(move);
    table.AddInfo(way.figure, Seconds(r.seconds),
                  std::to_string(static_cast<long>(r.max_rss_kib)) +
                      " KiB peak memory");
  }
}

// A file catalogue's start-up: the client library is not loaded for it.
// Against the same program with the library loaded at its start (what
// linking it would cost), and against an earlier build when one is named.
void StartUp(bench::ResultTable& table, const std::string& file_dir) {
  Launch tunez(harness::ProgramPath("TUNEZ"), file_dir);
  Launch loaded = tunez;
  loaded.env = {"LD_PRELOAD=libpq.so.5"};
  Medians m = InTurns(kStartRuns, kWarmUps, [&] { return ToFirstByte(tunez); },
                      [&] { return ToFirstByte(loaded); });
  table.AddCustom("TUNEZ start-up to first output, file catalogue",
                  Seconds(m.figure),
                  Seconds(m.limit) + " with the client library loaded",
                  bench::Times(m.ratio()), "< 1× (not loaded)", m.ratio() < 1);
  const char* before = std::getenv("CATALOGUE_BENCH_BEFORE");
  if (before == nullptr || before[0] == '\0') return;
  Launch old(std::string(before) + "/TUNEZ", file_dir);
  Medians b = InTurns(kStartRuns, kWarmUps, [&] { return ToFirstByte(tunez); },
                      [&] { return ToFirstByte(old); });
  table.AddRatio("TUNEZ start-up to first output, file catalogue",
                 Seconds(b.figure), Seconds(b.limit) + " before", b.ratio(),
                 1.1);
}

}  // namespace

int main(int argc, char** argv) {
  bench::WorkDir work(argc > 1 ? argv[1] : nullptr);
  std::printf("%s\n\n", bench::DescribeMachine(work.path()).c_str());
  std::fflush(stdout);
  std::string file_dir = work.Sub("file");
  bench::BuildCatalogue(file_dir, kMax);
  Server server;
  FillServer(work.Sub("server-runs"), server.uri());
  bench::ResultTable table;
  StartUp(table, file_dir);
  Listings(table, file_dir, server.uri(), work.path() + "/listing.txt");
  AgainstTheClient(table, file_dir, server.uri(), work.Sub("client"));
  TitleSearch(table, server.uri());
  DurableChanges(table, server.uri());
  Moves(table, file_dir, work.Sub("moved"), server.uri());
  table.Print();
}
