// The catalogue on a real PostgreSQL server at its faults: the server
// crashing mid-session, a connection cut while changes go on, programs on
// two connections started together and beside each other, the server's disk full, tables that
// are not a catalogue's, roles without rights, bad URIs and a server that
// never answers. Every case checks the status, the exit code, the report's
// third line, and what the catalogue holds afterwards.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "both_kinds.h"
#include "built_programs.h"
#include "child_process.h"
#include "escaped.h"
#include "file_report.h"
#include "keyed_file.h"
#include "site_programs.h"
#include "small_disk.h"
#include "test_server.h"

namespace {

// The server crashes between two adds; it was set to acknowledge commits
// before they are on disk, which the programs overrule.
void ServerCrashMidSession() {
  OwnServer server({"synchronous_commit=off"});
  ASSERT_TRUE(server.started());
  TestCatalogue c(Kind::kServer, server.uri());
  c.Make({});
  harness::ChildProcess tunez;
  ASSERT_TRUE(tunez.Start(ProgramOn(c, "TUNEZ")));
  ASSERT_TRUE(tunez.Send(Items(1, 1)));
  ASSERT_TRUE(tunez.PumpUntil(
      [](const std::string& out) { return CountOf(out, kAnother) == 1; },
      harness::NowUs() + 10'000'000));
  ASSERT_TRUE(server.Crash());
  tunez.Send(Items(2, 2));
  const harness::ProcessResult& r = tunez.Wait(20000);
  EXPECT_EQ(99, r.exit_code);
  EXPECT_EQ(0u, r.err.find("KFE0002: File status 30 on C:TUNEZ.DAT\r\n"))
      << harness::Escaped(r.err);
  EXPECT_NE("", ThirdLine(r.err));
  ASSERT_TRUE(server.Restart());
  ExpectAddsWhole(c.Items(), 1);
}

// Another connection ends the program's own while it adds item after
// item: an add in flight is there whole or not at all and the run ends
// with 30; between two adds the program connects again and goes on.
void ConnectionCutWhileAdding() {
  OwnServer server;
  ASSERT_TRUE(server.started());
  std::mt19937 random(std::random_device{}());
  int cut = 0;
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TestCatalogue c(Kind::kServer, server.uri());
    c.Make({});
    harness::ChildProcess tunez;
    ASSERT_TRUE(tunez.Start(ProgramOn(c, "TUNEZ")));
    tunez.QueueInput(Items(1, 150));
    // From its first add on, so that the cut finds it connected however
    // long its start took.
    ASSERT_TRUE(tunez.PumpUntil(
        [](const std::string& out) { return CountOf(out, kAnother) >= 1; },
        harness::NowUs() + 10'000'000));
    long long until = harness::NowUs() + random() % 40000;
    while (harness::NowUs() < until && tunez.Pump(until - harness::NowUs())) {
    }
    if (!ServerRows(server.uri(),
                    "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                    "WHERE application_name = 'TUNEZ'")
             .empty())
      ++cut;
    // A program that connects again goes on to its last item.
    const harness::ProcessResult& r = tunez.Wait(60000);
    int acknowledged = CountOf(r.out, kAnother);
    if (r.exit_code != 0) {
      EXPECT_EQ(99, r.exit_code);
      EXPECT_EQ(0u, r.err.find("KFE0002: File status 30")) << harness::Escaped(r.err);
    } else {
      EXPECT_EQ(150, acknowledged);
    }
    ExpectAddsWhole(c.Items(), acknowledged);
  }
  EXPECT_GT(cut, 0) << "no round was cut while adding";
}

// Two updaters on two connections, started together, again and again:
// nothing is held between statements, so both are done.
void TwoUpdatersTogether() {
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TestCatalogue c(Kind::kServer);
    c.Make({{"00001", "BAD", "LP", "ONE"}, {"00002", "THRILLER", "CD", "TWO"}});
    harness::ChildProcess add, remove;
    ASSERT_TRUE(add.Start(ProgramOn(c, "TUNEZ")));
    ASSERT_TRUE(remove.Start(ProgramOn(c, "TUNEZDEL")));
    add.QueueInput("new\rcd\rthree\rn\r");
    remove.QueueInput("THRILLER\ry\r");
    const harness::ProcessResult a = add.Wait(20000);
    const harness::ProcessResult d = remove.Wait(20000);
    EXPECT_EQ(0, a.exit_code) << harness::Escaped(a.err);
    EXPECT_EQ(0, d.exit_code) << harness::Escaped(d.err);
    EXPECT_EQ((std::vector<std::string>{kSeed, "00001|BAD|LP|ONE",
                                        "00003|NEW|CD|THREE"}),
              c.Items());
  }
}

// The server's data directory on a small tmpfs, filled up: the adds that
// find no room end with 24; what was acknowledged stays.
void ServerDiskFull() {
  TempDir place;
  SmallDisk disk(place.path(), "64m");
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  {
    OwnServer server({"autovacuum=off"}, place.path());
    ASSERT_TRUE(server.started());
    TestCatalogue c(Kind::kServer, server.uri());
    c.Make({});
    // Everything but the server's own files: a file as large as the room.
    ASSERT_EQ("", FillUp(place.path()));
    std::string filler = place.path() + "/filler";
    harness::ProcessResult r = c.Run("TUNEZ", Items(1, 3000), 60000);
    int acknowledged = CountOf(r.out, kAnother);
    EXPECT_EQ(99, r.exit_code);
    EXPECT_EQ(0u, r.err.find("KFE0002: File status 24 on C:TUNEZ.DAT\r\n"))
        << harness::Escaped(r.err);
    EXPECT_NE("", ThirdLine(r.err));
    unlink(filler.c_str());
    ExpectAddsWhole(c.Items(), acknowledged);
  }
}

struct FaultCase {
  const char* name;
  void (*run)();
};

class ServerFault : public testing::TestWithParam<FaultCase> {};

TEST_P(ServerFault, StatusAndWhatStays) { GetParam().run(); }

INSTANTIATE_TEST_SUITE_P(
    Faults, ServerFault,
    testing::Values(FaultCase{"ServerCrashMidSession", ServerCrashMidSession},
                    FaultCase{"ConnectionCutWhileAdding",
                              ConnectionCutWhileAdding},
                    FaultCase{"TwoUpdatersTogether", TwoUpdatersTogether},
                    FaultCase{"ServerDiskFull", ServerDiskFull}),
    [](const auto& i) { return std::string(i.param.name); });

// What the open finds on the server, set up with SQL before the program
// runs (in the catalogue's schema, after TINIT when `made`), for every
// program: the status, the reason, and the tables left as they were.
struct PlaceCase {
  const char* name;
  bool made;
  const char* sql;  // run as the server's superuser, in the schema
  const char* user;  // the role the programs log in as; null: the superuser
  const char* status;
  std::vector<const char*> programs;
};

class ServerPlace : public testing::TestWithParam<PlaceCase> {};

TEST_P(ServerPlace, RefusedAndUntouched) {
  const PlaceCase& p = GetParam();
  TestCatalogue c(Kind::kServer);
  if (p.made) c.Make({{"00001", "BAD", "LP", "ONE"}});
  std::string sql = p.sql;
  for (std::size_t at; (at = sql.find("$S")) != std::string::npos;)
    sql.replace(at, 2, c.schema());
  c.Exec(sql.c_str());
  std::string uri = c.place();
  if (p.user != nullptr)
    uri.replace(uri.find("postgres@"), 9, std::string(p.user) + "_" + c.schema() + "@");
  std::vector<std::string> before = ServerRows(
      c.server_uri(), "SELECT c.relname, c.relkind FROM pg_class c JOIN "
                      "pg_namespace n ON n.oid = c.relnamespace WHERE "
                      "n.nspname = '" + c.schema() + "' ORDER BY 1");
  std::string rows = c.Snapshot();
  for (const char* program : p.programs) {
    SCOPED_TRACE(program);
    harness::ChildOptions options = ProgramOn(c, program, uri);
    harness::ProcessResult r = harness::RunChild(options, "x\r", 20000);
    ExpectReport(r, p.status, program == std::string("TINIT") ? "TINIT" : program,
                 true);
    // The schema the search path chose, named once it is known: after
    // every login the server took.
    if (p.user == nullptr || p.user != std::string("nobody")) {
      EXPECT_EQ(0u, ThirdLine(r.err).find("schema \"" + c.schema() + "\": "))
          << harness::Escaped(r.err);
    }
  }
  EXPECT_EQ(before, ServerRows(
      c.server_uri(), "SELECT c.relname, c.relkind FROM pg_class c JOIN "
                      "pg_namespace n ON n.oid = c.relnamespace WHERE "
                      "n.nspname = '" + c.schema() + "' ORDER BY 1"));
  EXPECT_EQ(rows, c.Snapshot());
  if (p.user != nullptr)
    ServerExec(c.server_uri(), "DROP OWNED BY " + std::string(p.user) + "_" +
                                   c.schema() + "; DROP ROLE " + p.user + "_" +
                                   c.schema());
}

const std::vector<const char*> kAll = {"TINIT", "TUNEZ", "TUNEZCHG",
                                       "TUNEZDEL", "TLIST", "TLIST2"};
const std::vector<const char*> kOpenExisting = {"TUNEZ", "TUNEZCHG",
                                                "TUNEZDEL", "TLIST", "TLIST2"};
const std::vector<const char*> kUpdaters = {"TINIT", "TUNEZ", "TUNEZCHG",
                                            "TUNEZDEL"};

INSTANTIATE_TEST_SUITE_P(
    Open, ServerPlace,
    testing::Values(
        PlaceCase{"NoCatalogueInTheSchema", false, "SELECT 1", nullptr, "35",
                  kOpenExisting},
        PlaceCase{"ListemOfSomeoneElse", false,
                  "CREATE TABLE listem (id integer, note text); "
                  "INSERT INTO listem VALUES (1, 'mine')",
                  nullptr, "39", kAll},
        PlaceCase{"ListemWithoutItsDeclaration", true,
                  "DROP TABLE listem_declaration", nullptr, "39", kAll},
        PlaceCase{"AnotherDeclaration", true,
                  "UPDATE listem_declaration SET field_length = 31 "
                  "WHERE key_number = 2",
                  nullptr, "39", kAll},
        PlaceCase{"WidthsNotChecked", true,
                  "ALTER TABLE listem DROP CONSTRAINT listem_title_width",
                  nullptr, "39", kAll},
        PlaceCase{"IndexNameTaken", false, "CREATE TABLE listem_title (x int)",
                  nullptr, "39", {"TINIT"}},
        PlaceCase{"RoleMayNotRead", true,
                  "CREATE ROLE reader_$S LOGIN; "
                  "GRANT USAGE ON SCHEMA $S TO reader_$S",
                  "reader", "37", kOpenExisting},
        PlaceCase{"RoleMayOnlyRead", true,
                  "CREATE ROLE reader_$S LOGIN; "
                  "GRANT USAGE ON SCHEMA $S TO reader_$S; "
                  "GRANT SELECT ON listem, listem_declaration TO reader_$S",
                  "reader", "37", kUpdaters},
        PlaceCase{"RoleMayNotCreate", false,
                  "CREATE ROLE maker_$S LOGIN; "
                  "GRANT USAGE ON SCHEMA $S TO maker_$S",
                  "maker", "37", {"TINIT"}},
        PlaceCase{"NoSuchRole", true, "SELECT 1", "nobody", "37", kAll},
        PlaceCase{"RoleMayNotUseTheSchema", true,
                  "CREATE ROLE stranger_$S LOGIN; "
                  "GRANT SELECT, INSERT, UPDATE, DELETE ON listem, "
                  "listem_declaration TO stranger_$S",
                  "stranger", "37", kAll},
        // Tables that are a catalogue's in every column and constraint, but
        // that run something of someone else's or are not plain tables.
        PlaceCase{"TriggerOnListem", true,
                  "CREATE FUNCTION $S.shout() RETURNS trigger LANGUAGE plpgsql "
                  "AS 'BEGIN NEW.title := NEW.artist; RETURN NEW; END'; "
                  "CREATE TRIGGER shout BEFORE INSERT OR UPDATE ON listem "
                  "FOR EACH ROW EXECUTE FUNCTION $S.shout()",
                  nullptr, "39", kAll},
        PlaceCase{"TriggerOnTheDeclaration", true,
                  "CREATE FUNCTION $S.shout() RETURNS trigger LANGUAGE plpgsql "
                  "AS 'BEGIN RETURN NULL; END'; "
                  "CREATE TRIGGER shout AFTER TRUNCATE ON listem_declaration "
                  "EXECUTE FUNCTION $S.shout()",
                  nullptr, "39", kAll},
        PlaceCase{"RuleOnListem", true,
                  "CREATE RULE quiet AS ON INSERT TO listem DO INSTEAD NOTHING",
                  nullptr, "39", kAll},
        PlaceCase{"RowSecurityOnListem", true,
                  "ALTER TABLE listem ENABLE ROW LEVEL SECURITY",
                  nullptr, "39", kAll},
        PlaceCase{"PolicyOnTheDeclaration", true,
                  "CREATE POLICY mine ON listem_declaration USING (false)",
                  nullptr, "39", kAll},
        PlaceCase{"ListemInherits", true,
                  "CREATE TABLE older (); "
                  "ALTER TABLE listem INHERIT older",
                  nullptr, "39", kAll},
        PlaceCase{"ListemInherited", true,
                  "CREATE TABLE younger () INHERITS (listem)",
                  nullptr, "39", kAll},
        PlaceCase{"ListemAPartition", true,
                  "CREATE TABLE whole (LIKE listem) PARTITION BY LIST (number); "
                  "ALTER TABLE whole ATTACH PARTITION listem DEFAULT",
                  nullptr, "39", kAll},
        PlaceCase{"ListemUnlogged", true, "ALTER TABLE listem SET UNLOGGED",
                  nullptr, "39", kAll},
        PlaceCase{"ListemAView", true,
                  "ALTER TABLE listem RENAME TO kept; "
                  "CREATE VIEW listem AS SELECT * FROM kept",
                  nullptr, "39", kAll},
        PlaceCase{"ListemAForeignTable", true,
                  "ALTER TABLE listem RENAME TO kept; "
                  "CREATE FOREIGN DATA WRAPPER far_$S; "
                  "CREATE SERVER far_$S FOREIGN DATA WRAPPER far_$S; "
                  "CREATE FOREIGN TABLE listem (number bytea, title bytea, "
                  "package bytea, artist bytea) SERVER far_$S",
                  nullptr, "39", kAll},
        PlaceCase{"DeclarationAView", true,
                  "ALTER TABLE listem_declaration RENAME TO kept; "
                  "CREATE VIEW listem_declaration AS SELECT * FROM kept",
                  nullptr, "39", kAll},
        PlaceCase{"ListemAType", false,
                  "CREATE TYPE listem AS (number bytea, title bytea)",
                  nullptr, "39", kAll},
        PlaceCase{"ListemADomain", false, "CREATE DOMAIN listem AS bytea",
                  nullptr, "39", kAll},
        PlaceCase{"ColumnWithADefault", true,
                  "ALTER TABLE listem ALTER COLUMN artist SET DEFAULT 'x'",
                  nullptr, "39", kAll},
        PlaceCase{"AnotherUniqueIndex", true,
                  "CREATE UNIQUE INDEX one_title ON listem (title)",
                  nullptr, "39", kAll},
        PlaceCase{"IndexOnAnExpression", true,
                  "CREATE FUNCTION $S.same(bytea) RETURNS bytea LANGUAGE sql "
                  "IMMUTABLE AS 'SELECT $1'; "
                  "CREATE INDEX by_same ON listem ($S.same(artist))",
                  nullptr, "39", kAll},
        PlaceCase{"ConstraintCallsAFunctionOfTheSchema", true,
                  "CREATE FUNCTION $S.octet_length(bytea) RETURNS integer "
                  "LANGUAGE sql AS 'SELECT 32'; "
                  "ALTER TABLE listem DROP CONSTRAINT listem_title_width, "
                  "ADD CONSTRAINT listem_title_width CHECK "
                  "($S.octet_length(title) = 32)",
                  nullptr, "39", kAll},
        PlaceCase{"ColumnOfAnotherType", true,
                  "CREATE DOMAIN $S.bytes AS bytea; "
                  "ALTER TABLE listem_declaration ALTER COLUMN field TYPE "
                  "$S.bytes USING field::bytea",
                  nullptr, "39", kAll}),
    [](const auto& i) { return std::string(i.param.name); });

// A role that may only read lists the catalogue.
TEST(ServerRights, ReaderLists) {
  TestCatalogue c(Kind::kServer);
  c.Make({{"00001", "BAD", "LP", "ONE"}});
  std::string role = "lister_" + c.schema();
  c.Exec(("CREATE ROLE " + role + " LOGIN; GRANT USAGE ON SCHEMA " +
          c.schema() + " TO " + role + "; GRANT SELECT ON listem, "
          "listem_declaration TO " + role).c_str());
  std::string uri = c.place();
  uri.replace(uri.find("postgres@"), 9, role + "@");
  harness::ProcessResult r = harness::RunChild(ProgramOn(c, "TLIST", uri), "", 20000);
  EXPECT_EQ(0, r.exit_code) << harness::Escaped(r.err);
  EXPECT_NE(std::string::npos, r.out.find("BAD "));
  ServerExec(c.server_uri(), "DROP OWNED BY " + role + "; DROP ROLE " + role);
}

// URIs that lead nowhere: a clear status within the bound, the reason on
// the third line, and the password nowhere in what is shown.
struct UriCase {
  const char* name;
  std::string uri;  // $PORT: the test server's port
  const char* status;
  long long at_most_ms;
};

class ServerUri : public testing::TestWithParam<UriCase> {};

constexpr char kPassword[] = "s3cret-PW";
// What every written form of it below keeps, encoded or not.
constexpr char kPasswordPart[] = "3cret";

void ExpectNoPassword(const harness::ProcessResult& r) {
  EXPECT_EQ(std::string::npos, r.err.find(kPasswordPart)) << harness::Escaped(r.err);
  EXPECT_EQ(std::string::npos, r.out.find(kPasswordPart)) << harness::Escaped(r.out);
}

TEST_P(ServerUri, StatusWithinTheBoundAndNoPassword) {
  const UriCase& u = GetParam();
  TestCatalogue c(Kind::kServer);
  std::string port = c.server_uri().substr(c.server_uri().rfind(':') + 1);
  port = port.substr(0, port.find('/'));
  std::string uri = u.uri;
  if (std::size_t at = uri.find("$PORT"); at != std::string::npos)
    uri.replace(at, 5, port);
  for (const char* program : {"TLIST", "TUNEZ", "TINIT"}) {
    SCOPED_TRACE(program);
    long long start = harness::NowMs();
    harness::ProcessResult r = harness::RunChild(ProgramOn(c, program, uri), "", 20000);
    EXPECT_LE(harness::NowMs() - start, u.at_most_ms);
    ExpectReport(r, u.status, program, true);
    ExpectNoPassword(r);
  }
  // tunez-move shows the places it names, from the server and to it.
  harness::ChildOptions tinit = ProgramOn(c, "TINIT", "from.dat");
  ASSERT_EQ(0, harness::RunChild(tinit, "", 20000).exit_code);
  harness::ChildOptions move = tinit;
  move.file = harness::ProgramPath("tunez-move");
  move.env = {};
  for (auto argv : {std::vector<std::string>{"tunez-move", uri, "to.dat"},
                    std::vector<std::string>{"tunez-move", "from.dat", uri}}) {
    SCOPED_TRACE(argv[1]);
    move.argv = argv;
    harness::ProcessResult r = harness::RunChild(move, "", 20000);
    EXPECT_EQ(1, r.exit_code);
    EXPECT_NE(std::string::npos,
              r.err.find(std::string("file status ") + u.status))
        << harness::Escaped(r.err);
    ExpectNoPassword(r);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Bad, ServerUri,
    testing::Values(
        UriCase{"Garbage", std::string("postgresql://me:") + kPassword +
                               "@@/%zz?port=x",
                "30", 1000},
        UriCase{"UnknownHost",
                std::string("postgres://me:") + kPassword +
                    "@no-such-host.invalid/db",
                "30", 6000},
        UriCase{"ClosedPort",
                std::string("postgresql://me:") + kPassword + "@127.0.0.1:1/db",
                "30", 1000},
        UriCase{"ClosedPortPasswordEncoded",
                "postgresql://me:%733cret%2DPW?x@127.0.0.1:1/db", "30", 1000},
        UriCase{"ClosedPortPasswordInTheQuery",
                std::string("postgresql://127.0.0.1:1/x?password=") +
                    kPassword + "&user=postgres",
                "30", 1000},
        UriCase{"ClosedPortPasswordNameEncoded",
                "postgresql://127.0.0.1:1/x?pass%77ord=%733cret-PW", "30", 1000},
        UriCase{"ClosedPortKeyPassword",
                std::string("postgresql://127.0.0.1:1/x?sslpassword=") +
                    kPassword,
                "30", 1000},
        UriCase{"PasswordNameInCapitals",
                std::string("postgresql://127.0.0.1:1/x?PASSWORD=") + kPassword,
                "30", 1000},
        UriCase{"NoSuchDatabase",
                std::string("postgresql://postgres:") + kPassword +
                    "@127.0.0.1:$PORT/no_such_database",
                "35", 1000},
        UriCase{"NoSuchDatabasePasswordInTheQuery",
                std::string("postgresql://127.0.0.1:$PORT/no_such_database?"
                            "user=postgres&password=") + kPassword,
                "35", 1000},
        UriCase{"NoSchemaInThePath",
                std::string("postgresql://postgres:") + kPassword +
                    "@127.0.0.1:$PORT/postgres?options=-csearch_path%3Dnone",
                "35", 1000}),
    [](const auto& i) { return std::string(i.param.name); });

// Connecting is bounded: five seconds, or what the URI's connect_timeout
// says.
TEST(ServerConnect, BoundedWhenTheServerNeverAnswers) {
  SilentServer silent;
  TestCatalogue c(Kind::kFile);
  struct Bound {
    std::string query;
    long long at_least_ms, at_most_ms;
  };
  for (const Bound& b : {Bound{"", 4500, 6500},
                         Bound{"?connect_timeout=2", 1500, 3500}}) {
    SCOPED_TRACE(b.query);
    long long start = harness::NowMs();
    harness::ProcessResult r = harness::RunChild(ProgramOn(c, "TLIST", silent.Uri(b.query)),
                                    "", 20000);
    long long took = harness::NowMs() - start;
    EXPECT_GE(took, b.at_least_ms);
    EXPECT_LE(took, b.at_most_ms);
    ExpectReport(r, "30", "TLIST", true);
  }
}

// Every signal ends the run at once, also in the middle of connecting.
TEST(ServerConnect, SignalEndsTheRunWhileConnecting) {
  SilentServer silent;
  TestCatalogue c(Kind::kFile);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    harness::ChildProcess p;
    ASSERT_TRUE(p.Start(ProgramOn(c, "TUNEZ", silent.Uri())));
    usleep(300000);
    long long start = harness::NowMs();
    p.Kill(sig);
    const harness::ProcessResult& r = p.Wait(5000);
    EXPECT_LE(harness::NowMs() - start, 500);
    EXPECT_EQ(sig, r.term_signal);
  }
}

// The schema refuses rows that are not a record's, whoever writes them.
TEST(ServerSchema, RefusesFieldsOfTheWrongWidth) {
  TestCatalogue c(Kind::kServer);
  c.Make({});
  const char* rows[] = {
      "('0001', repeat('a', 32)::bytea, 'CD      '::bytea, repeat('b', 32)::bytea)",
      "('00001', repeat('a', 33)::bytea, 'CD      '::bytea, repeat('b', 32)::bytea)",
      "('00001', repeat('a', 32)::bytea, 'CD'::bytea, repeat('b', 32)::bytea)",
      "('00001', repeat('a', 32)::bytea, 'CD      '::bytea, repeat('b', 3)::bytea)",
      "('00001', NULL, 'CD      '::bytea, repeat('b', 32)::bytea)",
  };
  for (const char* row : rows) {
    SCOPED_TRACE(row);
    EXPECT_NE("", ServerExec(c.place(), std::string("INSERT INTO listem VALUES ") + row));
  }
  EXPECT_EQ(std::vector<std::string>{kSeed}, c.Items());
}

// TINIT makes the two tables in an empty schema, empties a catalogue in
// place, and leaves every other table alone.
TEST(ServerInit, MakesEmptiesAndLeavesOtherTablesAlone) {
  TestCatalogue c(Kind::kServer);
  c.Exec("CREATE TABLE notes (x integer); INSERT INTO notes VALUES (7)");
  c.Make({{"00001", "BAD", "LP", "ONE"}});
  std::vector<std::string> oid =
      ServerRows(c.place(), "SELECT 'listem'::regclass::oid");
  ASSERT_EQ(0, c.Run("TINIT", "").exit_code);
  EXPECT_EQ(std::vector<std::string>{kSeed}, c.Items());
  EXPECT_EQ(oid, ServerRows(c.place(), "SELECT 'listem'::regclass::oid"));
  EXPECT_EQ(std::vector<std::string>{"7"},
            ServerRows(c.place(), "SELECT x FROM notes"));
  EXPECT_EQ("ok", c.Integrity());
}

// A TUNEZ at its first prompt holds nothing: another adds to the same
// catalogue at once, and one in another schema to its own. The first then
// finds its next number taken and stores its item under the following one.
TEST(ServerSharing, AnAdderAtItsPromptHoldsNothing) {
  TestCatalogue one(Kind::kServer), two(Kind::kServer);
  one.Make({});
  two.Make({});
  harness::ChildProcess waiting;
  ASSERT_TRUE(waiting.Start(ProgramOn(one, "TUNEZ")));
  ASSERT_TRUE(waiting.PumpUntil(
      [](const std::string& out) { return !out.empty(); },
      harness::NowUs() + 10'000'000));
  harness::ProcessResult r = one.Run("TUNEZ", "abba\rcd\rabba\rn\r");
  EXPECT_EQ(0, r.exit_code) << harness::Escaped(r.err);
  r = two.Run("TUNEZ", "bad\rlp\rsinger\rn\r");
  EXPECT_EQ(0, r.exit_code) << harness::Escaped(r.err);
  ASSERT_TRUE(waiting.Send("later\rcd\rme\rn\r"));
  EXPECT_EQ(0, waiting.Wait(20000).exit_code);
  EXPECT_EQ((std::vector<std::string>{kSeed, "00001|ABBA|CD|ABBA",
                                      "00002|LATER|CD|ME"}),
            one.Items());
  EXPECT_EQ((std::vector<std::string>{kSeed, "00001|BAD|LP|SINGER"}),
            two.Items());
}

// Stored bytes come from the server as they are and are shown safely.
TEST(ServerStoredBytes, ShownAsQuestionMarks) {
  TestCatalogue c(Kind::kServer);
  c.Make({{"00001", "RED \x1B[31m\x07", "CD", "\xC2\x9B" "X"}});
  harness::ProcessResult r = c.Run("TLIST", "");
  EXPECT_EQ(0, r.exit_code);
  EXPECT_NE(std::string::npos, r.out.find("RED ?[31m?")) << harness::Escaped(r.out);
  EXPECT_NE(std::string::npos, r.out.find("??X")) << harness::Escaped(r.out);
  EXPECT_EQ(std::string::npos, r.out.find('\x1B'));
}

}  // namespace
