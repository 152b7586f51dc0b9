// A catalogue on a server holds nothing between statements: a program at
// a prompt or a listing at its pause has no transaction open and no lock,
// so TINIT empties the catalogue beside it. The one wait left is for an
// item another session is changing at that moment, and after a second it
// ends with 61.
#include <libpq-fe.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "both_kinds.h"
#include "built_programs.h"
#include "child_process.h"
#include "escaped.h"
#include "test_server.h"

namespace {

harness::ChildOptions ProgramOn(const TestCatalogue& c, const char* program) {
  harness::ChildOptions options;
  options.file = harness::ProgramPath(program);
  options.argv = {program};
  options.dir = c.dir().path();
  options.env = {"TUNEZ_CATALOGUE=" + c.place()};
  return options;
}

// Items 00001 to 00200, titled SONG 1 to SONG 200: a listing reads several
// pages of them.
void MakeSongs(const TestCatalogue& c) {
  c.Make({});
  c.Exec(
      "INSERT INTO listem SELECT convert_to(lpad(i::text, 5, '0'), 'UTF8'), "
      "convert_to(rpad('SONG ' || i, 32), 'UTF8'), "
      "convert_to(rpad('CD', 8), 'UTF8'), "
      "convert_to(rpad('SINGER', 32), 'UTF8') FROM generate_series(1, 200) i");
}

// A program left where it waits for its user: what it is fed and what it
// shows once it waits.
struct AtRest {
  const char* name;
  const char* program;
  const char* input;
  const char* waits_at;
};

class ServerAtRest : public testing::TestWithParam<AtRest> {};

TEST_P(ServerAtRest, HoldsNothingAndTinitRunsBeside) {
  const AtRest& a = GetParam();
  OwnServer server;  // alone on it, so its sessions are the program's
  ASSERT_TRUE(server.started());
  TestCatalogue c(Kind::kServer, server.uri());
  MakeSongs(c);
  harness::ChildProcess waiting;
  ASSERT_TRUE(waiting.Start(ProgramOn(c, a.program)));
  waiting.QueueInput(a.input);
  ASSERT_TRUE(waiting.PumpUntil(
      [&](const std::string& out) {
        return out.find(a.waits_at) != std::string::npos;
      },
      harness::NowUs() + 10'000'000))
      << harness::Escaped(waiting.out());
  std::string program = a.program;
  EXPECT_EQ(std::vector<std::string>{"idle|0"},
            ServerRows(server.uri(),
                       "SELECT a.state, (SELECT count(*) FROM pg_locks l "
                       "WHERE l.pid = a.pid) FROM pg_stat_activity a WHERE "
                       "a.application_name = '" + program + "'"));
  EXPECT_EQ(std::vector<std::string>{"0"},
            ServerRows(server.uri(), "SELECT count(*) FROM pg_locks WHERE "
                                     "locktype = 'advisory'"));
  harness::ProcessResult init = c.Run("TINIT", "");
  EXPECT_EQ(0, init.exit_code) << harness::Escaped(init.err);
  EXPECT_EQ(std::vector<std::string>{"00000|<0>|<0>|<0>"}, c.Items());
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ServerAtRest,
    testing::Values(
        AtRest{"AdderAtItsFirstPrompt", "TUNEZ", "", "ENTER MUSIC TITLE."},
        AtRest{"ChangerShowingAnItem", "TUNEZCHG", "SONG 1\r",
               "MAKE CHANGES TO THIS RECORD (Y/N)?"},
        AtRest{"DeleterShowingAnItem", "TUNEZDEL", "SONG 1\r",
               "DELETE THIS RECORD (Y/N)?"},
        AtRest{"ListingAtItsPause", "TLIST", "", "PRESS ENTER TO CONTINUE"},
        AtRest{"ListingByPackageAtItsPause", "TLIST2", "",
               "PRESS ENTER TO CONTINUE"}),
    [](const auto& i) { return std::string(i.param.name); });

// Another session changes item 00002 and has not committed: what needs
// that item waits a second and ends with 61, the catalogue as it was; what
// does not need it goes on.
struct Locked {
  const char* name;
  const char* program;
  const char* input;
  int exit_code;  // 0, or 99 and the report of 61
};

class ServerItemLocked : public testing::TestWithParam<Locked> {};

TEST_P(ServerItemLocked, WaitsASecondThen61) {
  const Locked& l = GetParam();
  TestCatalogue c(Kind::kServer);
  c.Make({{"00001", "BAD", "LP", "ONE"}, {"00002", "THRILLER", "CD", "TWO"}});
  std::unique_ptr<PGconn, decltype(&PQfinish)> other(
      PQconnectdb(c.place().c_str()), PQfinish);
  ASSERT_EQ(CONNECTION_OK, PQstatus(other.get()));
  PGresult* held = PQexec(other.get(),
                          "BEGIN; SELECT 1 FROM listem WHERE number = "
                          "'00002'::bytea FOR UPDATE");
  ASSERT_EQ(PGRES_TUPLES_OK, PQresultStatus(held)) << PQresultErrorMessage(held);
  PQclear(held);
  std::vector<std::string> before = c.Items();
  long long start = harness::NowMs();
  harness::ProcessResult r = c.Run(l.program, l.input);
  long long took = harness::NowMs() - start;
  EXPECT_EQ(l.exit_code, r.exit_code) << harness::Escaped(r.err);
  if (l.exit_code != 0) {
    EXPECT_EQ(0u, r.err.find("KFE0002: File status 61 on C:TUNEZ.DAT\r\n"))
        << harness::Escaped(r.err);
    EXPECT_GE(took, 900);
    EXPECT_EQ(before, c.Items());
  }
  EXPECT_LE(took, 5000);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ServerItemLocked,
    testing::Values(
        Locked{"DeleteOfIt", "TUNEZDEL", "THRILLER\ry\r", 99},
        Locked{"RewriteOfIt", "TUNEZCHG", "THRILLER\ry\r3\rthree\r0\r", 99},
        Locked{"TinitEmptying", "TINIT", "", 99},
        Locked{"DeleteOfAnother", "TUNEZDEL", "BAD\ry\r", 0},
        Locked{"AddOfANewItem", "TUNEZ", "new\rcd\rthree\rn\r", 0},
        Locked{"Listing", "TLIST", "", 0}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
