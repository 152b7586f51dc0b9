// A catalogue on a server with standbys: a commit that waits for a
// synchronous standby that is down ends with 30 and the server's words
// and is cancelled on the server; after the primary is stopped and its
// standby promoted, a URI naming both hosts finds the new primary; a hot
// standby lists, and refuses an updater at its open.
#include <signal.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "both_kinds.h"
#include "escaped.h"
#include "file_report.h"
#include "site_programs.h"
#include "test_server.h"

namespace {

// The catalogue's URI with `hosts` ("127.0.0.1:P1,127.0.0.1:P2") and a
// target session attribute.
std::string OnHosts(const TestCatalogue& c, const std::string& hosts,
                    const char* target) {
  std::string uri = c.place();
  std::size_t from = uri.find('@') + 1;
  uri.replace(from, uri.find('/', from) - from, hosts);
  return uri + "&target_session_attrs=" + target;
}

std::string HostOf(const OwnServer& s) { return "127.0.0.1:" + std::to_string(s.port()); }

// Server processes of `program` whose commit waits for a standby.
int WaitingForStandby(const TestCatalogue& c, const char* program) {
  std::vector<std::string> rows = ServerRows(
      c.server_uri(), std::string("SELECT count(*) FROM pg_stat_activity WHERE "
                                  "wait_event = 'SyncRep' AND application_name = '") +
                          program + "'");
  return rows.size() == 1 ? std::atoi(rows[0].c_str()) : -1;
}

// Polls until `program` has `count` commits waiting, or `within_ms` passed.
bool UntilWaiting(const TestCatalogue& c, const char* program, int count,
                  long long within_ms) {
  long long until = harness::NowMs() + within_ms;
  for (;;) {
    if (WaitingForStandby(c, program) == count) return true;
    if (harness::NowMs() >= until) return false;
    usleep(50000);
  }
}

// The primary names a synchronous standby that is down. An add's commit
// waits for it, as the site asks (its synchronous_commit stays on); the
// program ends with 30 within about ten seconds, or at once by a signal,
// and in both cases the wait is cancelled on the server.
struct DownCase {
  const char* name;
  int signal;  // 0: the program's own bound ends the wait
};

class StandbyDown : public testing::TestWithParam<DownCase> {};

TEST_P(StandbyDown, CommitEndsWith30AndIsCancelledOnTheServer) {
  OwnServer server;
  ASSERT_TRUE(server.started());
  TestCatalogue c(Kind::kServer, server.uri());
  c.Make({});
  StandbyNamed down(c);
  harness::ChildProcess tunez;
  ASSERT_TRUE(tunez.Start(ProgramOn(c, "TUNEZ")));
  long long sent = harness::NowMs();
  tunez.QueueInput("abba gold\rcd\rthree\rn\r");
  while (tunez.Pump(50000) && WaitingForStandby(c, "TUNEZ") == 0 &&
         harness::NowMs() - sent < 10000) {
  }
  EXPECT_EQ(1, WaitingForStandby(c, "TUNEZ")) << "the commit did not wait for the standby";
  if (GetParam().signal != 0) {
    tunez.Kill(GetParam().signal);
    const harness::ProcessResult& r = tunez.Wait(5000);
    EXPECT_EQ(GetParam().signal, r.term_signal) << harness::Describe(r);
  } else {
    TimedRun run = WaitTimed(tunez, sent, 30000);
    ExpectStatus(run, "30", "TUNEZ");
    EXPECT_LE(run.took_ms, 15000);
    // The server's own words on the wait (its messages are in English).
    EXPECT_NE(std::string::npos,
              ThirdLine(run.result.err).find("synchronous replication"))
        << harness::Escaped(run.result.err);
  }
  EXPECT_TRUE(UntilWaiting(c, "TUNEZ", 0, 2000)) << "the wait was left on the server";
  EXPECT_EQ(std::vector<std::string>{"on"},
            ServerRows(c.server_uri(), "SHOW synchronous_commit"));
  // Committed on the primary alone, or not at all; whole either way.
  std::vector<std::string> rows = c.Items();
  EXPECT_TRUE(rows == std::vector<std::string>{kSeed} ||
              rows == (std::vector<std::string>{kSeed, "00001|ABBA GOLD|CD|THREE"}))
      << testing::PrintToString(rows);
}

INSTANTIATE_TEST_SUITE_P(Standby, StandbyDown,
                         testing::Values(DownCase{"BoundOfTheCommit", 0},
                                         DownCase{"Terminated", SIGTERM}),
                         [](const auto& i) { return std::string(i.param.name); });

// A primary and a synchronous streaming standby with a catalogue of three
// acknowledged items, and a URI naming both that wants the one that
// writes.
struct Pair {
  OwnServer primary;
  OwnServer standby{OwnServer::StandbyOf{primary}};
  TestCatalogue c{Kind::kServer, primary.uri()};
  StandbyNamed synchronous{c};
  std::string uri;

  Pair() {
    EXPECT_TRUE(primary.started());
    EXPECT_TRUE(standby.started());
    uri = OnHosts(c, HostOf(primary) + "," + HostOf(standby), "read-write");
    harness::ProcessResult r = harness::RunChild(ProgramOn(c, "TINIT", uri), "", 20000);
    EXPECT_EQ(0, r.exit_code) << harness::Escaped(r.err);
    r = harness::RunChild(ProgramOn(c, "TUNEZ", uri), ItemsAndStop(1, 3), 20000);
    EXPECT_EQ(0, r.exit_code) << harness::Escaped(r.err);
  }
  // The primary stops as by a crash; the standby is made primary.
  void FailOver() {
    ASSERT_TRUE(primary.Crash());
    ASSERT_TRUE(standby.Promote());
  }
  // What the new primary holds.
  std::vector<std::string> Items() const {
    std::string at = c.place();
    at.replace(at.find(HostOf(primary)), HostOf(primary).size(), HostOf(standby));
    return ServerRows(at, "SELECT convert_from(number, 'UTF8') FROM listem ORDER BY 1");
  }
};

// After the failover the next programs work on the new primary, where
// every acknowledged item is.
TEST(StandbyPromoted, NextProgramsWorkOnTheNewPrimary) {
  Pair pair;
  pair.FailOver();
  harness::ProcessResult r = harness::RunChild(ProgramOn(pair.c, "TLIST", pair.uri), "\r\r", 20000);
  EXPECT_EQ(0, r.exit_code) << harness::Escaped(r.err);
  EXPECT_NE(std::string::npos, r.out.find("RECORD COUNT: 00003")) << harness::Escaped(r.out);
  r = harness::RunChild(ProgramOn(pair.c, "TUNEZ", pair.uri), ItemsAndStop(4, 4), 20000);
  EXPECT_EQ(0, r.exit_code) << harness::Escaped(r.err);
  EXPECT_EQ((std::vector<std::string>{"00000", "00001", "00002", "00003", "00004"}),
            pair.Items());
}

// An updater at its prompt during the failover: its connection was lost
// idle, so its next add is made on the new primary.
TEST(StandbyPromoted, IdleUpdaterReconnectsThere) {
  Pair pair;
  harness::ChildProcess tunez;
  ASSERT_TRUE(tunez.Start(ProgramOn(pair.c, "TUNEZ", pair.uri)));
  ASSERT_TRUE(WaitForOutput(tunez, kAskTitle, 1));
  pair.FailOver();
  tunez.QueueInput(ItemsAndStop(4, 4));
  const harness::ProcessResult& r = tunez.Wait(20000);
  EXPECT_EQ(0, r.exit_code) << harness::Escaped(r.err);
  EXPECT_EQ((std::vector<std::string>{"00000", "00001", "00002", "00003", "00004"}),
            pair.Items());
}

// On a hot standby (any session will do): a listing works; an updater ends
// at its open with 37, the standby as it was.
TEST(StandbyHot, ListsAndRefusesUpdaters) {
  Pair pair;
  std::string uri = OnHosts(pair.c, HostOf(pair.standby), "any");
  harness::ProcessResult r = harness::RunChild(ProgramOn(pair.c, "TLIST", uri), "\r\r", 20000);
  EXPECT_EQ(0, r.exit_code) << harness::Escaped(r.err);
  EXPECT_NE(std::string::npos, r.out.find("RECORD COUNT: 00003")) << harness::Escaped(r.out);
  for (const char* program : {"TINIT", "TUNEZ", "TUNEZCHG", "TUNEZDEL"}) {
    SCOPED_TRACE(program);
    TimedRun run = RunTimed(ProgramOn(pair.c, program, uri), "item\rcd\rx\rn\r");
    ExpectStatus(run, "37", program);
    EXPECT_EQ(std::string::npos, run.result.out.find(kAskTitle)) << "not refused at its open";
  }
  EXPECT_EQ((std::vector<std::string>{"00000", "00001", "00002", "00003"}), pair.Items());
}

}  // namespace
