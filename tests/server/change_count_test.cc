// A change on a server is shown as done only when it changed exactly one
// row. The catalogue is made to answer otherwise after the program's open
// has found it a catalogue's: the item stored twice once the primary key
// is gone (a rewrite or delete then changes two rows), or a trigger that
// swallows every new row (an add then stores none). Each ends the run
// with 30 and the count on the report's third line, never the dialogue's
// next step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "both_kinds.h"
#include "escaped.h"
#include "file_report.h"
#include "monotonic_clock.h"
#include "site_programs.h"

namespace {

struct CountCase {
  const char* name;
  const char* program;
  const char* opening;  // answers up to the step before the change
  const char* before;   // what the program shows there
  const char* sql;      // then run on the catalogue ($S: its schema)
  const char* change;   // the answers that make the change
  const char* never;    // what only a change done would show next
  const char* count;    // the count the third line gives
};

class Count : public testing::TestWithParam<CountCase> {};

TEST_P(Count, AnotherCountThanOneIs30) {
  const CountCase& p = GetParam();
  TestCatalogue c(Kind::kServer);
  c.Make({{"00001", "BAD", "LP", "ONE"}});
  harness::ChildProcess program;
  ASSERT_TRUE(program.Start(ProgramOn(c, p.program)));
  program.QueueInput(p.opening);
  ASSERT_TRUE(WaitForOutput(program, p.before, 1));
  std::string sql = p.sql;
  for (std::size_t at; (at = sql.find("$S")) != std::string::npos;)
    sql.replace(at, 2, c.schema());
  c.Exec(sql.c_str());
  std::size_t shown = program.out().size();
  program.QueueInput(p.change);
  TimedRun run = WaitTimed(program, harness::NowMs(), 20000);
  ExpectStatus(run, "30", p.program);
  // The schema is named on the third line of a failure after the open too.
  EXPECT_EQ(0u,
            ThirdLine(run.result.err).find("schema \"" + c.schema() + "\": "))
      << harness::Escaped(run.result.err);
  EXPECT_NE(std::string::npos,
            ThirdLine(run.result.err).find(std::string(p.count) + " items"))
      << harness::Escaped(run.result.err);
  EXPECT_EQ(std::string::npos, run.result.out.find(p.never, shown))
      << harness::Escaped(run.result.out);
}

constexpr char kTwice[] =
    "ALTER TABLE listem DROP CONSTRAINT listem_pkey; "
    "INSERT INTO listem SELECT * FROM listem WHERE number = '00001'";

INSTANTIATE_TEST_SUITE_P(
    Server, Count,
    testing::Values(CountCase{"RewriteOfAnItemStoredTwice", "TUNEZCHG",
                              "BAD\ry\r", kAskField, kTwice, "3\rMINE\r0\r",
                              "MINE", "2"},
                    CountCase{"DeleteOfAnItemStoredTwice", "TUNEZDEL", "BAD\r",
                              kAskDelete, kTwice, "y\r",
                              "ENTER MUSIC TITLE TO DELETE", "2"},
                    CountCase{"AddThatStoresNothing", "TUNEZ", "", kAskTitle,
                              "CREATE FUNCTION $S.swallow() RETURNS trigger "
                              "LANGUAGE plpgsql AS 'BEGIN RETURN NULL; END'; "
                              "CREATE TRIGGER swallow BEFORE INSERT ON listem "
                              "FOR EACH ROW EXECUTE FUNCTION $S.swallow()",
                              "abba\rcd\rabba\rn\r", kAnother, "0"}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
