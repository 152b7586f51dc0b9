// tunez-move between the two kinds of catalogue, and TUNEZ_CATALOGUE as the
// programs read it.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "both_kinds.h"
#include "built_programs.h"
#include "child_process.h"
#include "escaped.h"
#include "monotonic_clock.h"
#include "small_disk.h"
#include "test_server.h"

namespace {

harness::ChildOptions Move(const TestCatalogue& from, const TestCatalogue& to) {
  harness::ChildOptions options;
  options.file = harness::ProgramPath("tunez-move");
  options.argv = {"tunez-move", from.place(), to.place()};
  options.dir = from.dir().path();
  return options;
}

// Fields of every kind of byte, so that "byte for byte" means it.
const std::vector<PlacedItem> kItems = {
    {"00001", "ABBA GOLD", "CD", "ABBA"},
    {"00002", std::string("NUL\0INSIDE", 10), "\xFF\xFE", "\x1B[31m"},
    {"00007", "\xC3\x89TOILE", "LP", std::string(32, 'Z')},
};

struct MoveCase {
  const char* name;
  Kind from, to;
  bool target_made;  // TINIT ran on the target: it holds only the seed
};

class MoveCatalogue : public testing::TestWithParam<MoveCase> {};

TEST_P(MoveCatalogue, EveryItemByteForByte) {
  const MoveCase& m = GetParam();
  TestCatalogue from(m.from), to(m.to);
  from.Make(kItems);
  if (m.target_made) to.Make({});
  harness::ProcessResult r = harness::RunChild(Move(from, to), "", 60000);
  EXPECT_EQ(0, r.exit_code) << harness::Escaped(r.err);
  EXPECT_EQ("tunez-move: 3 items copied from ", r.out.substr(0, 32));
  EXPECT_EQ(from.Items(), to.Items());
  EXPECT_EQ(4u, to.Items().size());
  EXPECT_EQ("ok", to.Integrity());
  // Nothing of the making is left beside the catalogue.
  if (m.to == Kind::kFile) {
    EXPECT_EQ("tunez.dat", to.dir().Listing());
  }
  // The target is a catalogue like any other.
  EXPECT_EQ(0, to.Run("TUNEZ", "new\rcd\rx\rn\r").exit_code);
  EXPECT_EQ("00008|NEW|CD|X", to.Items().back());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MoveCatalogue,
    testing::Values(MoveCase{"FileToServer", Kind::kFile, Kind::kServer, false},
                    MoveCase{"FileToServerAfterTinit", Kind::kFile,
                             Kind::kServer, true},
                    MoveCase{"ServerToFile", Kind::kServer, Kind::kFile, false},
                    MoveCase{"ServerToFileAfterTinit", Kind::kServer,
                             Kind::kFile, true}),
    [](const auto& i) { return std::string(i.param.name); });

// A target that holds an item is left as it was; so is a source that
// cannot be opened, and no target is made for it.
TEST(MoveRefused, TargetHoldingItemsOrNoSource) {
  for (Kind to_kind : {Kind::kFile, Kind::kServer}) {
    TestCatalogue from(Kind::kFile), to(to_kind);
    from.Make(kItems);
    to.Make({{"00001", "MINE", "LP", "KEEP"}});
    std::string before = to.Snapshot();
    harness::ProcessResult r = harness::RunChild(Move(from, to), "", 60000);
    EXPECT_EQ(1, r.exit_code);
    EXPECT_NE(std::string::npos, r.err.find("already holds items; nothing copied"))
        << harness::Escaped(r.err);
    EXPECT_EQ(before, to.Snapshot());

    TestCatalogue none(Kind::kFile), target(to_kind);
    r = harness::RunChild(Move(none, target), "", 60000);
    EXPECT_EQ(1, r.exit_code);
    EXPECT_NE(std::string::npos, r.err.find("file status 35; nothing copied"))
        << harness::Escaped(r.err);
    if (to_kind == Kind::kFile)
      EXPECT_EQ("", target.dir().Listing());
    else
      EXPECT_EQ(std::vector<std::string>{"<no listem>"}, target.Items());
  }
}

// A catalogue of `count` items, made by SQL rather than by TUNEZ so that
// it can be large; titles in another order than the numbers.
void MakeLarge(const TestCatalogue& c, int count) {
  c.Make({});
  std::string n = std::to_string(count);
  if (c.kind() == Kind::kFile)
    c.Exec(("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
            "WHERE i < " + n + ") INSERT INTO listem SELECT "
            "CAST(printf('%05d', i) AS BLOB), "
            "CAST(printf('%-32s', 'TITLE ' || (i * 7919 % " + n + ")) AS BLOB), "
            "CAST('CD      ' AS BLOB), CAST(printf('%-32s', 'ARTIST ' || i) "
            "AS BLOB) FROM n").c_str());
  else
    c.Exec(("INSERT INTO listem SELECT convert_to(lpad(i::text, 5, '0'), "
            "'UTF8'), convert_to(rpad('TITLE ' || (i * 7919 % " + n + "), 32), "
            "'UTF8'), convert_to('CD      ', 'UTF8'), convert_to(rpad('ARTIST ' "
            "|| i, 32), 'UTF8') FROM generate_series(1, " + n + ") AS i").c_str());
}

// Whether the copy into `to` is under way: on a server, its transaction
// holds the table for its changes; in a file, pages of items stand in the
// file beyond what it held, kept out of sight by the journal only.
bool CopyUnderWay(const TestCatalogue& to, off_t size_before) {
  if (to.kind() == Kind::kServer)
    return ServerRows(to.server_uri(),
                      "SELECT 1 FROM pg_locks l JOIN pg_class c ON c.oid = "
                      "l.relation WHERE c.relname = 'listem' AND "
                      "c.relnamespace = '" + to.schema() + "'::regnamespace "
                      "AND l.mode = 'RowExclusiveLock' AND l.granted")
               .size() == 1;
  struct stat st;
  return stat(to.place().c_str(), &st) == 0 && st.st_size > 4 * size_before;
}

// A copy killed in the middle leaves the target as it was, the seed
// included; the next copy then completes.
class MoveKilled : public testing::TestWithParam<MoveCase> {};

TEST_P(MoveKilled, InTheMiddleLeavesTheTargetAsItWas) {
  const MoveCase& m = GetParam();
  TestCatalogue from(m.from), to(m.to);
  MakeLarge(from, 60000);
  to.Make({});
  std::string before = to.Snapshot();
  struct stat st;
  off_t size_before = stat(to.place().c_str(), &st) == 0 ? st.st_size : 0;
  harness::ChildProcess move;
  ASSERT_TRUE(move.Start(Move(from, to)));
  long long deadline = harness::NowMs() + 60000;
  bool under_way = false;
  while (!move.ended() && harness::NowMs() < deadline &&
         !(under_way = CopyUnderWay(to, size_before)))
    move.Pump(2000);
  move.Kill(SIGKILL);
  harness::ProcessResult r = move.Wait(20000);
  ASSERT_TRUE(under_way) << "the copy ended before it was seen under way: "
                         << harness::Escaped(r.err);
  EXPECT_EQ(SIGKILL, r.term_signal);
  // A listing shows no item: the first open rolls the file's journal back.
  harness::ProcessResult listed = to.Run("TLIST", "");
  EXPECT_EQ(0, listed.exit_code) << harness::Escaped(listed.err);
  EXPECT_NE(std::string::npos, listed.out.find("00000")) << listed.out;
  EXPECT_EQ((std::vector<std::string>{"00000|<0>|<0>|<0>"}), to.Items());
  EXPECT_EQ("ok", to.Integrity());
  EXPECT_TRUE(before == to.Snapshot()) << "the target changed";

  r = harness::RunChild(Move(from, to), "", 120000);
  EXPECT_EQ(0, r.exit_code) << harness::Escaped(r.err);
  EXPECT_EQ("tunez-move: 60000 items copied from ", r.out.substr(0, 36));
  EXPECT_EQ(from.Items(), to.Items());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MoveKilled,
    testing::Values(MoveCase{"FileToServer", Kind::kFile, Kind::kServer, true},
                    MoveCase{"ServerToFile", Kind::kServer, Kind::kFile, true}),
    [](const auto& i) { return std::string(i.param.name); });

// Two copies, or a copy and another's TINIT and TUNEZ (on a server, of
// another role), race to a target that is not there yet, round after round. At most one copy wins,
// the others are refused as "already holds items" or "61", and the target
// holds exactly what the winners' order of runs leaves: never a copy
// emptied by another, never an item of TUNEZ lost.
constexpr int kRaceRounds = 30;

bool Refused(const harness::ProcessResult& r) {
  return r.exit_code == 1 &&
         (r.err.find("already holds items; nothing copied") != std::string::npos ||
          r.err.find("file status 61") != std::string::npos);
}

bool Copied(const harness::ProcessResult& r) {
  return r.exit_code == 0 && r.out.find(" items copied from ") != std::string::npos;
}

std::vector<std::string> ItemsOrNone(const TestCatalogue& c) {
  if (c.kind() == Kind::kFile && access(c.place().c_str(), F_OK) != 0) return {};
  std::vector<std::string> items = c.Items();
  if (items == std::vector<std::string>{"<no listem>"}) return {};
  return items;
}

class MoveRace : public testing::TestWithParam<Kind> {};

TEST_P(MoveRace, TwoCopiesToOneNewTarget) {
  TestCatalogue one(Kind::kFile), other(Kind::kFile);
  MakeLarge(one, 3000);
  MakeLarge(other, 3000);
  other.Exec("UPDATE listem SET package = CAST('LP      ' AS BLOB) "
             "WHERE number <> CAST('00000' AS BLOB)");
  int single_winner = 0;
  for (int round = 0; round < kRaceRounds; ++round) {
    SCOPED_TRACE(round);
    TestCatalogue to(GetParam());
    harness::ChildProcess first, second;
    ASSERT_TRUE(first.Start(Move(one, to)));
    ASSERT_TRUE(second.Start(Move(other, to)));
    harness::ProcessResult a = first.Wait(60000), b = second.Wait(60000);
    EXPECT_TRUE(Copied(a) || Refused(a)) << harness::Escaped(a.err);
    EXPECT_TRUE(Copied(b) || Refused(b)) << harness::Escaped(b.err);
    EXPECT_FALSE(Copied(a) && Copied(b)) << "both copies won";
    std::vector<std::string> items = ItemsOrNone(to);
    if (Copied(a) || Copied(b)) {
      EXPECT_TRUE(items == (Copied(a) ? one : other).Items())
          << "not the winner's items";
    } else {
      EXPECT_LE(items.size(), 1u) << "items, and no winner";
    }
    single_winner += Copied(a) != Copied(b);
    // The loser's copy, made aside, is gone.
    if (GetParam() == Kind::kFile) {
      EXPECT_EQ(items.empty() ? "" : "tunez.dat", to.dir().Listing());
    }
  }
  EXPECT_GT(single_winner, 0);
}

TEST_P(MoveRace, CopyBesideTinitAndTunez) {
  TestCatalogue from(Kind::kFile);
  MakeLarge(from, 3000);
  const std::vector<std::string> moved = from.Items();
  std::mt19937 random(getpid());
  for (int round = 0; round < kRaceRounds; ++round) {
    SCOPED_TRACE(round);
    TestCatalogue to(GetParam());
    // On a server, TINIT and TUNEZ run as a role of their own, which may
    // make tables in the schema.
    harness::ChildOptions other;
    other.dir = to.dir().path();
    std::string role = "other_" + to.schema();
    if (GetParam() == Kind::kServer) {
      ASSERT_EQ("", ServerExec(to.server_uri(),
                               "CREATE ROLE " + role + " LOGIN; GRANT USAGE, "
                               "CREATE ON SCHEMA " + to.schema() + " TO " + role));
      std::string uri = to.place();
      other.env = {"TUNEZ_CATALOGUE=" + uri.replace(uri.find("postgres@"), 9,
                                                    role + "@")};
    }
    auto run = [&other](const char* program, const std::string& input) {
      harness::ChildOptions options = other;
      options.file = harness::ProgramPath(program);
      options.argv = {program};
      return harness::RunChild(options, input, 20000);
    };
    harness::ChildProcess move;
    ASSERT_TRUE(move.Start(Move(from, to)));
    usleep(random() % 20000);
    bool made = run("TINIT", "").exit_code == 0;
    harness::ProcessResult added;
    if (made) added = run("TUNEZ", "xtra\rcd\rxtra\rn\r");
    harness::ProcessResult m = move.Wait(60000);
    EXPECT_TRUE(Copied(m) || Refused(m)) << harness::Escaped(m.err);
    bool tunez_added = made && added.exit_code == 0 &&
                       added.out.find("ADD ANOTHER") != std::string::npos;
    // What TUNEZ added, and what stands beside it: the seed TINIT made,
    // or the copied items (TINIT before the copy, or refused).
    std::vector<std::string> items = ItemsOrNone(to), rest;
    int xtra = 0;
    for (const std::string& item : items)
      if (item.find("|XTRA|CD|XTRA") != std::string::npos)
        ++xtra;
      else
        rest.push_back(item);
    EXPECT_EQ(tunez_added ? 1 : 0, xtra) << harness::Escaped(added.err);
    bool seeded = rest == std::vector<std::string>{"00000|<0>|<0>|<0>"};
    EXPECT_TRUE(seeded || (Copied(m) && rest == moved))
        << rest.size() << " items beside TUNEZ's; copied: " << Copied(m);
    if (GetParam() == Kind::kServer)
      ServerExec(to.server_uri(), "DROP OWNED BY " + role + "; DROP ROLE " + role);
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, MoveRace, testing::Values(Kind::kFile, Kind::kServer),
                         [](const auto& i) {
                           return std::string(i.param == Kind::kFile ? "File" : "Server");
                         });

// A copy into a schema that holds no catalogue makes the tables in its own
// transaction: killed in the middle, it leaves nothing made.
TEST(MoveKilled, IntoANewSchemaLeavesNothingMade) {
  OwnServer server;
  ASSERT_TRUE(server.started());
  TestCatalogue from(Kind::kFile), to(Kind::kServer, server.uri());
  MakeLarge(from, 60000);
  harness::ChildProcess move;
  ASSERT_TRUE(move.Start(Move(from, to)));
  long long deadline = harness::NowMs() + 60000;
  bool under_way = false;
  while (!move.ended() && harness::NowMs() < deadline &&
         !(under_way = ServerRows(server.uri(),
                                  "SELECT 1 FROM pg_stat_activity WHERE "
                                  "application_name LIKE 'tunez-mo%' AND "
                                  "backend_xid IS NOT NULL")
                           .size() == 1))
    move.Pump(2000);
  move.Kill(SIGKILL);
  harness::ProcessResult r = move.Wait(20000);
  ASSERT_TRUE(under_way) << "the copy ended before it was seen under way: "
                         << harness::Escaped(r.err);
  EXPECT_EQ(std::vector<std::string>{"<no listem>"}, to.Items());
  EXPECT_EQ(std::vector<std::string>{"0"},
            ServerRows(server.uri(), "SELECT count(*) FROM pg_class WHERE "
                                     "relnamespace = '" + to.schema() +
                                         "'::regnamespace AND relkind <> 'S' "
                                         "AND relname <> 'blob'"));
}

// A copy that finds the target's disk full stops with "24" and leaves the
// target as it was: the file kind on a small tmpfs, a server whose data
// directory is on one.
void IntoAFullFile() {
  TempDir place;
  SmallDisk disk(place.path(), "4m");
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  TestCatalogue from(Kind::kServer);
  MakeLarge(from, 30000);
  harness::ChildOptions tinit;
  tinit.file = harness::ProgramPath("TINIT");
  tinit.argv = {"TINIT"};
  tinit.dir = place.path();
  ASSERT_EQ(0, harness::RunChild(tinit, "", 20000).exit_code);
  std::string target = place.File();
  std::string before = ReadFileBytes(target);
  ASSERT_EQ("", FillUp(place.path(), 1 << 20));
  harness::ChildOptions move = tinit;
  move.file = harness::ProgramPath("tunez-move");
  move.argv = {"tunez-move", from.place(), target};
  harness::ProcessResult r = harness::RunChild(move, "", 60000);
  EXPECT_EQ(1, r.exit_code);
  EXPECT_NE(std::string::npos,
            r.err.find("file status 24; nothing copied, the target is as it was"))
      << harness::Escaped(r.err);
  EXPECT_TRUE(before == ReadFileBytes(target)) << "the target changed";
  EXPECT_EQ("filler tunez.dat", place.Listing());
  EXPECT_EQ(std::vector<std::string>{"00000|<0>|<0>|<0>"}, Items(target));
}

void IntoAFullServer() {
  TempDir place;
  SmallDisk disk(place.path(), "64m");
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  {
    OwnServer server({"autovacuum=off"}, place.path());
    ASSERT_TRUE(server.started());
    TestCatalogue to(Kind::kServer, server.uri()), from(Kind::kFile);
    to.Make({});
    std::string before = to.Snapshot();
    MakeLarge(from, 60000);
    ASSERT_EQ("", FillUp(place.path(), 4 << 20));
    harness::ProcessResult r = harness::RunChild(Move(from, to), "", 60000);
    EXPECT_EQ(1, r.exit_code);
    EXPECT_NE(std::string::npos, r.err.find("file status 24 ("))
        << harness::Escaped(r.err);
    EXPECT_NE(std::string::npos, r.err.find("nothing copied, the target is as it was"))
        << harness::Escaped(r.err);
    unlink((place.path() + "/filler").c_str());
    EXPECT_EQ(before, to.Snapshot());
  }
}

struct FullCase {
  const char* name;
  void (*run)();
};

class MoveOntoAFullDisk : public testing::TestWithParam<FullCase> {};

TEST_P(MoveOntoAFullDisk, StopsWithTheTargetAsItWas) { GetParam().run(); }

INSTANTIATE_TEST_SUITE_P(
    Targets, MoveOntoAFullDisk,
    testing::Values(FullCase{"File", IntoAFullFile},
                    FullCase{"Server", IntoAFullServer}),
    [](const auto& i) { return std::string(i.param.name); });

// TUNEZ_CATALOGUE unset or empty: tunez.dat here; any other value that is
// no URI: that file, relative to the current directory.
TEST(CataloguePlace, FromTheEnvironment) {
  struct Place {
    std::vector<std::string> env;
    const char* file;     // where the catalogue is made, in the directory
    const char* listing;  // what the directory then holds
  };
  for (const Place& p :
       {Place{{}, "tunez.dat", "sub tunez.dat"},
        Place{{"TUNEZ_CATALOGUE="}, "tunez.dat", "sub tunez.dat"},
        Place{{"TUNEZ_CATALOGUE=music.dat"}, "music.dat", "music.dat sub"},
        Place{{"TUNEZ_CATALOGUE=sub/cat.dat"}, "sub/cat.dat", "sub"}}) {
    SCOPED_TRACE(p.file);
    TempDir dir;
    mkdir(dir.File("sub").c_str(), 0755);
    for (const char* program : {"TINIT", "TUNEZ"}) {
      harness::ChildOptions options;
      options.file = harness::ProgramPath(program);
      options.argv = {program};
      options.dir = dir.path();
      options.env = p.env;
      harness::ProcessResult r =
          harness::RunChild(options, "abba\rcd\rabba\rn\r", 20000);
      EXPECT_EQ(0, r.exit_code) << harness::Escaped(r.err);
    }
    EXPECT_EQ((std::vector<std::string>{"00000|<0>|<0>|<0>", "00001|ABBA|CD|ABBA"}),
              Items(dir.File(p.file)));
    EXPECT_EQ(p.listing, dir.Listing());
  }
}

}  // namespace
