// What TUNEZCHG and TUNEZDEL do alike: each session row, whichever program
// runs it (the rows are in change_test.cc and delete_test.cc), and the
// file failures that end either before anything is shown.
#include <gtest/gtest.h>

#include "catalogue_rows.h"
#include "file_holder.h"
#include "file_report.h"
#include "run_program.h"
#include "temp_dir.h"
#include "title_search_sessions.h"

using harness::RunProgram;

namespace {

TEST_P(Dialogue, ShowsExactlyAndLeavesTheRows) {
  const DialogueSession& session = std::get<0>(GetParam());
  ExpectSession(session.program, session, std::get<1>(GetParam()));
}

class DialogueFailure : public testing::TestWithParam<const SearchTexts*> {};

TEST_P(DialogueFailure, NoCatalogueEndsBeforeAnythingIsShown) {
  const SearchTexts& t = *GetParam();
  TempDir dir;
  ExpectReport(RunProgram(dir.path(), t.program, t.changing_bad), "35",
               t.program);
  EXPECT_EQ("", dir.Listing());
}

TEST_P(DialogueFailure, CatalogueInUseByAReaderIsRefused) {
  const SearchTexts& t = *GetParam();
  TempDir dir;
  MakeCatalogue(dir, ThreeItems());
  {
    FileHolder reader(dir.File(), catalogue::KeyedFile::Mode::kInput);
    ASSERT_TRUE(reader.holding());
    ExpectReport(RunProgram(dir.path(), t.program, t.changing_bad), "61",
                 t.program);
  }
  EXPECT_EQ(ThreeItemRows(), Items(dir.File()));
}

INSTANTIATE_TEST_SUITE_P(
    Programs, DialogueFailure, testing::Values(&ChangeTexts(), &DeleteTexts()),
    [](const testing::TestParamInfo<const SearchTexts*>& info) {
      return std::string(info.param->program);
    });

}  // namespace
