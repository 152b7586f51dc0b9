// Two counters on one server catalogue at the same time: adds beside adds,
// changes and deletes beside each other, a change that finds its item
// changed or removed by the other counter since it was shown (23, and the
// dialogue's error line; nothing lost), and TINIT while others run.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "both_kinds.h"
#include "escaped.h"
#include "site_programs.h"

namespace {

constexpr char kRewriteError[] = "ERROR REWRITING LISTEM RECORD";
constexpr char kDeleteError[] = "ERROR DELETING RECORD";

// TUNEZ's answers for `count` items titled `prefix` and a number; no
// more after the last.
std::string Answers(const char* prefix, int count) {
  std::string answers;
  for (int i = 1; i <= count; ++i)
    answers += std::string(prefix) + std::to_string(i) + "\rcd\rartist\r" +
               (i < count ? "y\r" : "n\r");
  return answers;
}

// Two TUNEZ runs add fifty items each at the same time: each is stored
// once, under a number of its own.
TEST(Counters, AddBesideAdds) {
  TestCatalogue c(Kind::kServer);
  c.Make({});
  harness::ChildProcess one, two;
  ASSERT_TRUE(one.Start(ProgramOn(c, "TUNEZ")));
  ASSERT_TRUE(two.Start(ProgramOn(c, "TUNEZ")));
  one.QueueInput(Answers("one ", 50));
  two.QueueInput(Answers("two ", 50));
  for (harness::ChildProcess* p : {&one, &two}) {
    const harness::ProcessResult& r = p->Wait(30000);
    EXPECT_EQ(0, r.exit_code) << harness::Escaped(r.err);
    EXPECT_EQ(50, CountOf(r.out, kAnother));
  }
  std::vector<std::string> rows = c.Items();
  ASSERT_EQ(101u, rows.size());
  std::set<std::string> titles, numbers;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    numbers.insert(rows[i].substr(0, 5));
    titles.insert(rows[i].substr(6, rows[i].find('|', 6) - 6));
  }
  EXPECT_EQ(100u, numbers.size());
  EXPECT_EQ(100u, titles.size());
  EXPECT_TRUE(titles.count("ONE 50") && titles.count("TWO 50"));
}

// Changes, deletes and an add, each on a different item, all at once.
TEST(Counters, ChangesAndDeletesBesideEachOther) {
  TestCatalogue c(Kind::kServer);
  c.Make({{"00001", "ALPHA", "CD", "A"}, {"00002", "BRAVO", "CD", "B"},
          {"00003", "CHARLIE", "CD", "C"}, {"00004", "DELTA", "CD", "D"}});
  struct Run {
    const char* program;
    const char* input;
  };
  const Run runs[] = {{"TUNEZCHG", "ALPHA\ry\r3\rAA\r0\r"},
                      {"TUNEZCHG", "BRAVO\ry\r2\rLP\r0\r"},
                      {"TUNEZDEL", "CHARLIE\ry\r"},
                      {"TUNEZ", "echo\rcd\re\rn\r"}};
  std::vector<std::unique_ptr<harness::ChildProcess>> started;
  for (const Run& run : runs) {
    started.push_back(std::make_unique<harness::ChildProcess>());
    ASSERT_TRUE(started.back()->Start(ProgramOn(c, run.program)));
    started.back()->QueueInput(run.input);
  }
  for (std::size_t i = 0; i < started.size(); ++i) {
    const harness::ProcessResult& r = started[i]->Wait(20000);
    EXPECT_EQ(0, r.exit_code) << runs[i].program << ": " << harness::Escaped(r.err);
  }
  EXPECT_EQ((std::vector<std::string>{kSeed, "00001|ALPHA|CD|AA", "00002|BRAVO|LP|B",
                                      "00004|DELTA|CD|D", "00005|ECHO|CD|E"}),
            c.Items());
}

// Counter A has the item on its screen; counter B changes or deletes it
// and ends; then A's change or delete finds the item gone from what A saw.
struct RaceCase {
  const char* name;
  const char* first;          // A's program
  const char* first_opening;  // A's answers up to the prompt it waits at
  const char* shown;          // that prompt
  const char* first_change;   // A's answers after B's run
  const char* error;          // the line A then shows
  const char* second;         // B's program and answers
  const char* second_input;
  std::vector<std::string> rows;  // B's outcome, nothing else
};

class Race : public testing::TestWithParam<RaceCase> {};

TEST_P(Race, TheLaterChangeIsRefusedAndNothingIsLost) {
  const RaceCase& p = GetParam();
  TestCatalogue c(Kind::kServer);
  c.Make({{"00001", "BAD", "LP", "ONE"}, {"00002", "THRILLER", "CD", "TWO"}});
  harness::ChildProcess first;
  ASSERT_TRUE(first.Start(ProgramOn(c, p.first)));
  first.QueueInput(p.first_opening);
  ASSERT_TRUE(WaitForOutput(first, p.shown, 1));
  TimedRun second = RunTimed(ProgramOn(c, p.second), p.second_input);
  ExpectDone(second, p.second);
  first.QueueInput(p.first_change);
  const harness::ProcessResult& r = first.Wait(20000);
  EXPECT_EQ(0, r.exit_code) << harness::Escaped(r.err);
  EXPECT_NE(std::string::npos, r.out.find(p.error)) << harness::Escaped(r.out);
  EXPECT_EQ(p.rows, c.Items());
}

const std::vector<std::string> kTheirs = {kSeed, "00001|BAD|LP|THEIRS",
                                          "00002|THRILLER|CD|TWO"};
const std::vector<std::string> kGone = {kSeed, "00002|THRILLER|CD|TWO"};

INSTANTIATE_TEST_SUITE_P(
    Counters, Race,
    testing::Values(
        RaceCase{"ChangeAfterChange", "TUNEZCHG", "BAD\ry\r", kAskField,
                 "3\rMINE\r0\r", kRewriteError, "TUNEZCHG",
                 "BAD\ry\r3\rTHEIRS\r0\r", kTheirs},
        RaceCase{"ChangeAfterDelete", "TUNEZCHG", "BAD\ry\r", kAskField,
                 "3\rMINE\r0\r", kRewriteError, "TUNEZDEL", "BAD\ry\r", kGone},
        RaceCase{"DeleteAfterChange", "TUNEZDEL", "BAD\r", kAskDelete, "y\r",
                 kDeleteError, "TUNEZCHG", "BAD\ry\r3\rTHEIRS\r0\r", kTheirs},
        RaceCase{"DeleteAfterDelete", "TUNEZDEL", "BAD\r", kAskDelete, "y\r",
                 kDeleteError, "TUNEZDEL", "BAD\ry\r", kGone}),
    [](const auto& i) { return std::string(i.param.name); });

// TINIT while a counter sits at its prompt and a listing is paused: it
// empties and seeds at once; the counter's next add is stored in the new
// catalogue and the listing goes on to its end.
TEST(Counters, InitWhileOthersRun) {
  TestCatalogue c(Kind::kServer);
  c.Make({});
  PlaceMany(c, 100);
  harness::ChildProcess counter, listing;
  ASSERT_TRUE(counter.Start(ProgramOn(c, "TUNEZ")));
  ASSERT_TRUE(listing.Start(ProgramOn(c, "TLIST")));
  ASSERT_TRUE(WaitForOutput(counter, kAskTitle, 1));
  ASSERT_TRUE(WaitForOutput(listing, "PRESS ENTER TO CONTINUE", 1));
  TimedRun init = RunTimed(ProgramOn(c, "TINIT"), "");
  ExpectDone(init, "TINIT");
  EXPECT_LE(init.took_ms, 5000);
  EXPECT_EQ(std::vector<std::string>{kSeed}, c.Items());
  counter.QueueInput("abba gold\rcd\rthree\rn\r");
  listing.QueueInput(std::string(20, '\r'));
  for (harness::ChildProcess* p : {&counter, &listing}) {
    const harness::ProcessResult& r = p->Wait(20000);
    EXPECT_EQ(0, r.exit_code) << harness::Escaped(r.err);
  }
  std::vector<std::string> rows = c.Items();
  ASSERT_EQ(2u, rows.size());
  EXPECT_EQ("|ABBA GOLD|CD|THREE", rows[1].substr(5));
}

}  // namespace
