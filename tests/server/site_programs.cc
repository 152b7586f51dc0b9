/*
 * Prepares runs of the built programs on a test catalogue, feeds them answers and checks what they
 * report and store. ProgramOn's options go either to RunTimed, for a run to its end, or to a child
 * process that WaitForOutput follows and WaitTimed ends; both give a TimedRun for ExpectDone or
 * ExpectStatus. The text Items() types and the rows ExpectAddsWhole() expects must change
 * together.
 */
#include "site_programs.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "built_programs.h"
#include "escaped.h"
#include "file_report.h"

harness::ChildOptions ProgramOn(const TestCatalogue& c, const char* program,
                                const std::string& uri) {
  harness::ChildOptions options;
  options.file = harness::ProgramPath(program);
  options.argv = {program};
  options.dir = c.dir().path();
  options.env = {"TUNEZ_CATALOGUE=" + (uri.empty() ? c.place() : uri)};
  return options;
}

// Counts matches that do not overlap; `needle` must not be empty, or the search would stay at one
// place for ever.
int CountOf(const std::string& text, const std::string& needle) {
  int n = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos;
       at = text.find(needle, at + needle.size()))
    ++n;
  return n;
}

std::string Items(int from, int to) {
  std::string answers;
  for (int i = from; i <= to; ++i)
    answers += "item " + std::to_string(i) + "\rcd\rartist\ry\r";
  return answers;
}

// Items() ends in "y\r", so the character two from the end is the last "y". `from` must not exceed
// `to`: on an empty text the position would wrap and replace() would throw.
std::string ItemsAndStop(int from, int to) {
  std::string answers = Items(from, to);
  answers.replace(answers.size() - 2, 1, "n");
  return answers;
}

void ExpectAddsWhole(const std::vector<std::string>& rows, int acknowledged) {
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(kSeed, rows[0]);
  int stored = static_cast<int>(rows.size()) - 1;
  // An add may be stored before its acknowledgement is seen: after 3 acknowledged, 3 or 4 items
  // beside the seed will do.
  EXPECT_TRUE(stored == acknowledged || stored == acknowledged + 1)
      << stored << " stored, " << acknowledged << " acknowledged";
  for (int i = 1; i <= stored; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "%05d", i);
    // Row i must hold item i, so a gap or a duplicate fails too: rows[2] is "00002|ITEM
    // 2|CD|ARTIST".
    EXPECT_EQ(std::string(number) + "|ITEM " + std::to_string(i) + "|CD|ARTIST",
              rows[static_cast<std::size_t>(i)]);
  }
}

bool WaitForOutput(harness::ChildProcess& p, const std::string& needle,
                   int count, int within_ms) {
  bool seen = p.PumpUntil(
      [&](const std::string& out) { return CountOf(out, needle) >= count; },
      harness::NowUs() + within_ms * 1000LL);
  if (!seen)
    ADD_FAILURE() << "never shown " << count << " times: " << needle
                  << "\nout: " << harness::Escaped(p.out())
                  << "\nerr: " << harness::Escaped(p.err());
  return seen;
}

void PlaceMany(const TestCatalogue& c, int n) {
  // Values are padded to 5, 32, 8 and 32 characters. Keep `n` to 99999 at most: lpad cuts longer
  // numbers, making 100000 into "10000".
  c.Exec(("INSERT INTO listem SELECT convert_to(lpad(i::text, 5, '0'), 'UTF8'), "
          "convert_to(rpad('T' || lpad(i::text, 5, '0'), 32), 'UTF8'), "
          "convert_to(rpad('CD', 8), 'UTF8'), convert_to(rpad('A', 32), 'UTF8') "
          "FROM generate_series(1, " + std::to_string(n) + ") AS i").c_str());
}

TimedRun RunTimed(const harness::ChildOptions& options, const std::string& input,
                  int timeout_ms) {
  long long start = harness::NowMs();
  harness::ProcessResult r = harness::RunChild(options, input, timeout_ms);
  return {r, harness::NowMs() - start};
}

// `since_ms` may lie well before this call, so the time covers what the test did with the program
// meanwhile.
TimedRun WaitTimed(harness::ChildProcess& p, long long since_ms, int timeout_ms) {
  const harness::ProcessResult& r = p.Wait(timeout_ms);
  return {r, harness::NowMs() - since_ms};
}

void ExpectDone(const TimedRun& run, const char* what) {
  EXPECT_EQ(0, run.result.exit_code) << what << ": " << harness::Escaped(run.result.err);
  EXPECT_EQ("", run.result.err) << what;
}

void ExpectStatus(const TimedRun& run, const char* status, const char* program) {
  EXPECT_EQ(99, run.result.exit_code) << program;
  EXPECT_EQ(0u, run.result.err.find(std::string("KFE0002: File status ") + status +
                                    " on C:TUNEZ.DAT\r\n"))
      << harness::Escaped(run.result.err);
  EXPECT_NE(std::string::npos,
            run.result.err.find(std::string(" of program ") + program))
      << harness::Escaped(run.result.err);
  EXPECT_NE("", ThirdLine(run.result.err)) << harness::Escaped(run.result.err);
}

StandbyNamed::StandbyNamed(const TestCatalogue& c) : c_(c) {
  c_.Exec("ALTER SYSTEM SET synchronous_standby_names = 'standby'");
  // ALTER SYSTEM only writes the setting; the reload puts it into effect. They are sent apart
  // because ALTER SYSTEM cannot run inside a transaction block.
  c_.Exec("SELECT pg_reload_conf()");
}

StandbyNamed::~StandbyNamed() {
  // The server may be gone by now (a failover): nothing to reset then.
  ServerExec(c_.server_uri(), "ALTER SYSTEM RESET synchronous_standby_names");
  ServerExec(c_.server_uri(), "SELECT pg_reload_conf()");
}

