// A counter's machine cut off silently (every packet dropped, nothing
// refused) while its program sits at a prompt, while its change is in
// flight, or while its listing is paused: the other machines go on at
// once, the stranded program ends with 30 within a minute once it needs
// the server, and nothing acknowledged is lost.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "both_kinds.h"
#include "cut_link.h"
#include "escaped.h"
#include "site_programs.h"
#include "test_server.h"

namespace {

constexpr long long kAtOnceMs = 5000;
constexpr long long kStrandedMs = 60000;

// The catalogue on a server of the test's own, reached from the client's
// namespace across the wire, and from the server's side (the other
// machines) on its loopback.
struct Wire {
  const CutLink& link;
  const TestCatalogue& c;
  std::string client_uri;

  harness::ChildOptions Client(const char* program) const {
    harness::ChildOptions options = ProgramOn(c, program, client_uri);
    link.OnTheClientSide(&options);
    return options;
  }
  // Another machine's run, done at once.
  void AtOnce(const char* program, const std::string& input) const {
    TimedRun run = RunTimed(ProgramOn(c, program), input);
    ExpectDone(run, program);
    EXPECT_LE(run.took_ms, kAtOnceMs) << program;
  }
};

// The counter's TUNEZ waits at its prompt when the wire is cut: the others
// add, change and list; its own add then ends with 30, and is not there.
void AtAPrompt(const Wire& w) {
  w.c.Make({{"00001", "BAD", "LP", "ONE"}});
  harness::ChildProcess stranded;
  ASSERT_TRUE(stranded.Start(w.Client("TUNEZ")));
  ASSERT_TRUE(WaitForOutput(stranded, kAskTitle, 1));
  ASSERT_TRUE(w.link.Cut());
  w.AtOnce("TUNEZ", "thriller\rcd\rtwo\rn\r");
  w.AtOnce("TUNEZCHG", "BAD\ry\r3\rFOUR\r0\r");
  w.AtOnce("TLIST", "\r\r");
  long long sent = harness::NowMs();
  stranded.QueueInput("abba gold\rcd\rthree\rn\r");
  TimedRun run = WaitTimed(stranded, sent, kStrandedMs + 20000);
  ExpectStatus(run, "30", "TUNEZ");
  EXPECT_LE(run.took_ms, kStrandedMs);
  EXPECT_EQ((std::vector<std::string>{kSeed, "00001|BAD|LP|FOUR",
                                      "00002|THRILLER|CD|TWO"}),
            w.c.Items());
}

// The counter's rewrite reaches the server, whose answer never comes back:
// the others go on at once with every other item, and with that one within
// the minute; the rewrite is there whole or not at all; the stranded
// program ends with 30.
void ChangeInFlight(const Wire& w) {
  w.c.Make({{"00001", "BAD", "LP", "ONE"}, {"00002", "THRILLER", "CD", "TWO"}});
  harness::ChildProcess stranded;
  ASSERT_TRUE(stranded.Start(w.Client("TUNEZCHG")));
  stranded.QueueInput("BAD\ry\r");
  ASSERT_TRUE(WaitForOutput(stranded, kAskField, 1));
  ASSERT_TRUE(w.link.Cut(true));
  long long sent = harness::NowMs();
  stranded.QueueInput("3\rNEW\r");
  stranded.Pump(0);
  w.AtOnce("TUNEZ", "abba gold\rcd\rthree\rn\r");
  w.AtOnce("TUNEZCHG", "THRILLER\ry\r3\rFIVE\r0\r");
  std::vector<std::string> bad = w.c.Items();
  ASSERT_EQ(4u, bad.size());
  EXPECT_TRUE(bad[1] == "00001|BAD|LP|ONE" || bad[1] == "00001|BAD|LP|NEW") << bad[1];
  // The item whose change was in flight: changed by another within the
  // minute, at the latest.
  TimedRun other{};
  do {
    other = RunTimed(ProgramOn(w.c, "TUNEZCHG"), "BAD\ry\r3\rSIX\r0\r");
  } while (other.result.exit_code != 0 && harness::NowMs() - sent < kStrandedMs);
  ExpectDone(other, "TUNEZCHG of the item in flight");
  EXPECT_LE(harness::NowMs() - sent, kStrandedMs);
  TimedRun run = WaitTimed(stranded, sent, kStrandedMs + 20000);
  ExpectStatus(run, "30", "TUNEZCHG");
  EXPECT_LE(run.took_ms, kStrandedMs);
  EXPECT_EQ((std::vector<std::string>{kSeed, "00001|BAD|LP|SIX",
                                      "00002|THRILLER|CD|FIVE",
                                      "00003|ABBA GOLD|CD|THREE"}),
            w.c.Items());
}

// The counter's listing is paused after its first screen when the wire is
// cut: the others add and change at once; once the listing needs its next
// page it ends with 30.
void ListingPaused(const Wire& w) {
  w.c.Make({});
  PlaceMany(w.c, 3000);
  harness::ChildProcess stranded;
  ASSERT_TRUE(stranded.Start(w.Client("TLIST")));
  ASSERT_TRUE(WaitForOutput(stranded, "PRESS ENTER TO CONTINUE", 1));
  ASSERT_TRUE(w.link.Cut());
  w.AtOnce("TUNEZ", "abba gold\rcd\rthree\rn\r");
  w.AtOnce("TUNEZCHG", "T00002\ry\r3\rNEW\r0\r");
  long long sent = harness::NowMs();
  stranded.QueueInput(std::string(400, '\r'));
  TimedRun run = WaitTimed(stranded, sent, kStrandedMs + 20000);
  ExpectStatus(run, "30", "TLIST");
  EXPECT_LE(run.took_ms, kStrandedMs);
  std::vector<std::string> rows = w.c.Items();
  ASSERT_EQ(3002u, rows.size());
  EXPECT_EQ("00002|T00002|CD|NEW", rows[2]);
  EXPECT_EQ("03001|ABBA GOLD|CD|THREE", rows[3001]);
}

// The wire itself: a listing across it; none while it is cut (the bound
// of a connect); one again once it is mended.
void AcrossTheWire(const Wire& w) {
  w.c.Make({{"00001", "BAD", "LP", "ONE"}});
  TimedRun run = RunTimed(w.Client("TLIST"), "\r\r");
  ExpectDone(run, "TLIST across the wire");
  EXPECT_NE(std::string::npos, run.result.out.find("BAD ")) << harness::Escaped(run.result.out);
  ASSERT_TRUE(w.link.Cut());
  Wire bounded = w;
  bounded.client_uri += "&connect_timeout=2";
  run = RunTimed(bounded.Client("TLIST"), "\r\r");
  ExpectStatus(run, "30", "TLIST");
  EXPECT_LE(run.took_ms, 3500);
  ASSERT_TRUE(w.link.Mend());
  ExpectDone(RunTimed(w.Client("TLIST"), "\r\r"), "TLIST once mended");
}

struct CutCase {
  const char* name;
  void (*run)(const Wire& w);
};

class SilentCut : public testing::TestWithParam<CutCase> {};

TEST_P(SilentCut, OthersGoOnAndNothingAcknowledgedIsLost) {
  const CutCase& p = GetParam();
  // Before anything else: this process moves to the server's side.
  CutLink link;
  if (!link.unavailable().empty()) GTEST_SKIP() << link.unavailable();
  OwnServer server({std::string("listen_addresses=127.0.0.1,") + CutLink::kServerAddress,
                    std::string("trust=") + CutLink::kClientNetwork});
  ASSERT_TRUE(server.started());
  TestCatalogue c(Kind::kServer, server.uri());
  std::string uri = c.place();
  uri.replace(uri.find("127.0.0.1"), 9, CutLink::kServerAddress);
  p.run(Wire{link, c, uri});
}

INSTANTIATE_TEST_SUITE_P(
    Wires, SilentCut,
    testing::Values(CutCase{"AcrossTheWire", AcrossTheWire},
                    CutCase{"AtAPrompt", AtAPrompt},
                    CutCase{"ChangeInFlight", ChangeInFlight},
                    CutCase{"ListingPaused", ListingPaused}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
