// The listings, and any program refused at its open, leave the catalogue's
// bytes and everything beside it exactly as they were, also when a journal
// emptied by a killed run is still there (the next updater retires it); a
// refused one is refused after its second, not two.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "catalogue_rows.h"
#include "escaped.h"
#include "file_holder.h"
#include "report_text.h"
#include "run_program.h"
#include "sanitizer_build.h"
#include "temp_dir.h"

using harness::Escaped;
using harness::ProcessResult;
using harness::ReportProblems;
using harness::RunProgram;

namespace {

constexpr long long kRefusedWithinMs = kUnderAddressSanitizer ? 4000 : 1600;

struct Case {
  const char* name;
  const char* program;
  const char* input;
  bool held_by_reader;  // another listing has the file open meanwhile
  int exit_code;
};

class ReaderRun : public testing::TestWithParam<Case> {};

TEST_P(ReaderRun, LeavesEveryByte) {
  const Case& c = GetParam();
  TempDir dir;
  MakeCatalogue(dir, {{"00001", "ABBEY ROAD", "LP", "BEATLES"},
                      {"00002", "BLUE", "CD", "JONI MITCHELL"}});
  // What a run killed after its journal was emptied, before it was
  // removed, leaves: a journal that is not hot.
  WriteFileBytes(dir.File("tunez.dat-journal"), std::string(512, '\0'));
  std::string before = ReadFileBytes(dir.File());
  std::string listing = dir.Listing();
  ProcessResult run;
  auto start = std::chrono::steady_clock::now();
  if (c.held_by_reader) {
    FileHolder holder(dir.File(), catalogue::KeyedFile::Mode::kInput);
    ASSERT_TRUE(holder.holding());
    start = std::chrono::steady_clock::now();
    run = RunProgram(dir.path(), c.program, c.input);
  } else {
    run = RunProgram(dir.path(), c.program, c.input);
  }
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start)
                .count();
  EXPECT_EQ(c.exit_code, run.exit_code) << Escaped(run.err);
  if (c.exit_code == 99) {
    EXPECT_EQ("", ReportProblems(run.err, "61", c.program));
    EXPECT_LE(ms, kRefusedWithinMs) << "a refused open waits one second";
  }
  EXPECT_TRUE(before == ReadFileBytes(dir.File())) << "tunez.dat changed";
  EXPECT_EQ(std::string(512, '\0'), ReadFileBytes(dir.File("tunez.dat-journal")));
  EXPECT_EQ(listing, dir.Listing());
}

INSTANTIATE_TEST_SUITE_P(
    LeftoverJournal, ReaderRun,
    testing::Values(Case{"Tlist", "TLIST", "", false, 0},
                    Case{"Tlist2", "TLIST2", "", false, 0},
                    Case{"TlistBesideAnotherReader", "TLIST", "", true, 0},
                    Case{"TunezRefused", "TUNEZ", "", true, 99},
                    Case{"TunezchgRefused", "TUNEZCHG", "A\r", true, 99},
                    Case{"TinitRefused", "TINIT", "", true, 99}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
