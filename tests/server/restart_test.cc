// A server restart under a counter: at a prompt, its next change is made
// on a new connection and stored; with a write in flight, the run ends
// with 30 (or learns the outcome and goes on), the item whole or absent
// and never stored twice.
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "both_kinds.h"
#include "escaped.h"
#include "site_programs.h"
#include "test_server.h"

namespace {

// One change by one program: how it is started, the answers that make it,
// and the rows before and after it.
struct ChangeCase {
  const char* name;
  const char* program;
  const char* opening;  // answered before the restart
  const char* shown;    // the prompt it then waits at
  const char* change;   // answered after it
  std::vector<std::string> after;
};

const std::vector<std::string> kBefore = {kSeed, "00001|BAD|LP|ONE"};

const ChangeCase kChanges[] = {
    {"Add", "TUNEZ", "", kAskTitle, "abba gold\rcd\rthree\rn\r",
     {kSeed, "00001|BAD|LP|ONE", "00002|ABBA GOLD|CD|THREE"}},
    {"Rewrite", "TUNEZCHG", "BAD\ry\r", kAskField,
     "3\rFOUR\r0\r", {kSeed, "00001|BAD|LP|FOUR"}},
    {"Delete", "TUNEZDEL", "BAD\r", kAskDelete, "y\r", {kSeed}},
};

class RestartAtAPrompt : public testing::TestWithParam<ChangeCase> {};

TEST_P(RestartAtAPrompt, NextChangeIsStored) {
  const ChangeCase& p = GetParam();
  OwnServer server;
  ASSERT_TRUE(server.started());
  TestCatalogue c(Kind::kServer, server.uri());
  c.Make({{"00001", "BAD", "LP", "ONE"}});
  harness::ChildProcess counter;
  ASSERT_TRUE(counter.Start(ProgramOn(c, p.program)));
  counter.QueueInput(p.opening);
  ASSERT_TRUE(WaitForOutput(counter, p.shown, 1));
  ASSERT_TRUE(server.Crash());
  ASSERT_TRUE(server.Restart());
  counter.QueueInput(p.change);
  const harness::ProcessResult& r = counter.Wait(20000);
  EXPECT_EQ(0, r.exit_code) << harness::Escaped(r.err);
  EXPECT_EQ("", r.err);
  EXPECT_EQ(p.after, c.Items());
}

INSTANTIATE_TEST_SUITE_P(Restart, RestartAtAPrompt, testing::ValuesIn(kChanges),
                         [](const auto& i) { return std::string(i.param.name); });

// The change's commit is held up on the server (it waits for a standby
// that is down) when the server restarts.
class RestartInFlight : public testing::TestWithParam<ChangeCase> {};

TEST_P(RestartInFlight, WholeOrAbsentNeverTwice) {
  const ChangeCase& p = GetParam();
  OwnServer server;
  ASSERT_TRUE(server.started());
  TestCatalogue c(Kind::kServer, server.uri());
  c.Make({{"00001", "BAD", "LP", "ONE"}});
  auto down = std::make_unique<StandbyNamed>(c);
  harness::ChildProcess counter;
  ASSERT_TRUE(counter.Start(ProgramOn(c, p.program)));
  counter.QueueInput(p.opening);
  ASSERT_TRUE(WaitForOutput(counter, p.shown, 1));
  counter.QueueInput(p.change);
  const std::string waiting =
      std::string("SELECT count(*) FROM pg_stat_activity WHERE wait_event = "
                  "'SyncRep' AND application_name = '") + p.program + "'";
  long long until = harness::NowMs() + 8000;
  while (counter.Pump(20000) &&
         ServerRows(c.server_uri(), waiting) != std::vector<std::string>{"1"} &&
         harness::NowMs() < until) {
  }
  ASSERT_EQ(std::vector<std::string>{"1"}, ServerRows(c.server_uri(), waiting))
      << "the change did not reach its commit";
  ASSERT_TRUE(server.Crash());
  ASSERT_TRUE(server.Restart());
  down.reset();
  const harness::ProcessResult& r = counter.Wait(20000);
  std::vector<std::string> rows = c.Items();
  if (r.exit_code == 0) {
    // It learned that its change was made, and went on.
    EXPECT_EQ(p.after, rows);
  } else {
    ExpectStatus(TimedRun{r, 0}, "30", p.program);
    EXPECT_TRUE(rows == p.after || rows == kBefore) << testing::PrintToString(rows);
  }
}

INSTANTIATE_TEST_SUITE_P(Restart, RestartInFlight, testing::ValuesIn(kChanges),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
