// TUNEZDEL as a user runs it with redirected input: the exact screen bytes
// and the catalogue rows after each session.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue_rows.h"
#include "dialogue_session.h"
#include "file_holder.h"
#include "file_report.h"
#include "run_program.h"
#include "screen_text.h"
#include "temp_dir.h"
#include "title_search_sessions.h"

using harness::ProcessResult;
using harness::RunProgram;
using harness::ShownItem;

namespace {

using Item = PlacedItem;

// Placed after TINIT, so the seed item 00000 is there too: ABBA GOLD, BAD
// and THRILLER, numbered 1 to 3.
const std::vector<Item>& kThree = ThreeItems();
const std::string kSeedRow = "00000|<0>|<0>|<0>";
const std::string kAbbaRow = "00001|ABBA GOLD|CD|ABBA";
const std::string kBadRow = "00002|BAD|LP|THE SINGER";
const std::string kThrillerRow = "00003|THRILLER|RECORD|THE SINGER";
const std::vector<std::string> kThreeRows = {kSeedRow, kAbbaRow, kBadRow,
                                             kThrillerRow};

// Two items titled BLUE; the one placed first has the higher number.
const std::vector<Item>& kTwoBlue = TwoBlueItems();
const std::string kBlueEarlierRow = "00002|BLUE|CD|EARLIER";
const std::string kBlueLaterRow = "00005|BLUE|LP|LATER";
const std::string kCalmRow = "00007|CALM|CD|LAST";

// An item whose title is all spaces sorts below every title that can be
// typed, like the seed item.
const std::vector<Item> kWithBlank = {
    {"00004", "", "LP", "NOBODY"},
    {"00001", "ABBA GOLD", "CD", "ABBA"},
    {"00002", "BAD", "LP", "THE SINGER"},
};
const std::string kBlankRow = "00004||LP|NOBODY";

// Screen pieces, each with its line ends.
const std::string kAskTitle = "ENTER MUSIC TITLE TO DELETE.\r\n";
const std::string kAskDelete = " \r\nDELETE THIS RECORD (Y/N)?\r\n";
const std::string kAskSeeNext = "SEE NEXT RECORD (Y/N)?\r\n";

// The item as shown, then the delete question.
std::string Reviewed(const Item& item) {
  return ShownItem(harness::kDeleteLabels, item.title, item.package,
                            item.artist) +
         kAskDelete;
}
const std::string kAbba = Reviewed(kThree[0]);
const std::string kBad = Reviewed(kThree[1]);
const std::string kThriller = Reviewed(kThree[2]);
const std::string kBlueEarlier = Reviewed(kTwoBlue[1]);
const std::string kBlueLater = Reviewed(kTwoBlue[0]);
const std::string kCalm = Reviewed(kTwoBlue[2]);

const SearchTexts kTexts = {"Delete", kAskTitle, Reviewed};

using Session = DialogueSession;

class DeleteSession : public testing::TestWithParam<Session> {};

TEST_P(DeleteSession, ShowsExactlyAndLeavesTheRows) {
  ExpectSession("TUNEZDEL", GetParam());
}

// When the input runs out, every later answer is Enter alone: an undecided
// end then asks for the title once more, and that ends the run.
INSTANTIATE_TEST_SUITE_P(
    Search, DeleteSession,
    testing::ValuesIn(WithOwn(SharedSearchSessions(kTexts), {
        Session{"EnterAloneTitleEnds", &kThree, "\rBAD\ry\r", kAskTitle,
                kThreeRows},
    })),
    [](const auto& i) { return i.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Deleting, DeleteSession,
    testing::Values(
        Session{"YesDeletesTheItemShownAndEnds",
                &kThree,
                "BAD\ry\r",
                kAskTitle + kBad,
                {kSeedRow, kAbbaRow, kThrillerRow}},
        Session{"LowerCaseYesDeletes",
                &kThree,
                "thr\ry\r",
                kAskTitle + kThriller,
                {kSeedRow, kAbbaRow, kBadRow}},
        // Only one item per run, whatever the input holds after the yes.
        Session{"OneDeletePerRun",
                &kThree,
                "BAD\ry\rTHRILLER\ry\rABBA\ry\r",
                kAskTitle + kBad,
                {kSeedRow, kAbbaRow, kThrillerRow}},
        Session{"FirstOfEqualTitles",
                &kTwoBlue,
                "BLUE\ry\r",
                kAskTitle + kBlueEarlier,
                {kSeedRow, kBlueLaterRow, kCalmRow}},
        Session{"SecondOfEqualTitlesHasTheHigherNumber",
                &kTwoBlue,
                "BLUE\rn\ry\ry\r",
                kAskTitle + kBlueEarlier + kAskSeeNext + kBlueLater,
                {kSeedRow, kBlueEarlierRow, kCalmRow}},
        // From the lowest title that can be typed, the first real item is
        // found: neither the seed nor the blank title is ever reached.
        Session{"SeedAndBlankTitleAreNeverShown",
                &kWithBlank,
                "!\ry\r",
                kAskTitle + kAbba,
                {kSeedRow, kBadRow, kBlankRow}}),
    [](const auto& i) { return std::string(i.param.name); });

INSTANTIATE_TEST_SUITE_P(
    SteppingOn, DeleteSession,
    testing::ValuesIn(WithOwn(SharedSteppingSessions(kTexts), {
        // The title area is filled with spaces again, so BA is searched as
        // BA and not over what is left of THRILLER.
        Session{"PastTheLastAfterOneStep",
                &kThree,
                "THRILLER\rn\ry\rBA\ry\r",
                kAskTitle + kThriller + kAskSeeNext + kAskTitle + kBad,
                {kSeedRow, kAbbaRow, kThrillerRow}},
        Session{
            "BlankTitleIsNotReachedBySteppingOn",
            &kWithBlank,
            "!\rn\ry\rn\ry\r",
            kAskTitle + kAbba + kAskSeeNext + kBad + kAskSeeNext + kAskTitle,
            {kSeedRow, kAbbaRow, kBadRow, kBlankRow}},
    })),
    [](const auto& i) { return i.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Answers, DeleteSession,
    testing::ValuesIn(WithOwn(SharedAnswerSessions(kTexts), {
        Session{
            "EnterAloneAtSeeNextAfterYIsY",
            &kThree,
            "ABBA\rn\ry\rn\r\ry\r",
            kAskTitle + kAbba + kAskSeeNext + kBad + kAskSeeNext + kThriller,
            {kSeedRow, kAbbaRow, kBadRow}},
    })),
    [](const auto& i) { return i.param.name; });

TEST(DeleteLater, TheHighestNumberIsGivenAgainAfterItsDelete) {
  TempDir dir;
  MakeCatalogue(dir, kThree);
  ASSERT_EQ(0, RunProgram(dir.path(), "TUNEZDEL", "THRILLER\ry\r").exit_code);
  ProcessResult r = RunProgram(dir.path(), "TUNEZ", "NEW\rCD\rART\rn\r");
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ((std::vector<std::string>{kSeedRow, kAbbaRow, kBadRow,
                                      "00003|NEW|CD|ART"}),
            Items(dir.File()));
}

// The two report lines of a file failure that ends the run.
void ExpectFileFailure(const ProcessResult& r, const char* status) {
  ExpectReport(r, status, "TUNEZDEL");
}

TEST(DeleteFailure, NoCatalogueEndsBeforeAnythingIsShown) {
  TempDir dir;
  ExpectFileFailure(RunProgram(dir.path(), "TUNEZDEL", "BAD\ry\r"), "35");
  EXPECT_EQ("", dir.Listing());
}

TEST(DeleteFailure, CatalogueInUseByAReaderIsRefused) {
  TempDir dir;
  MakeCatalogue(dir, kThree);
  {
    FileHolder reader(dir.File(), catalogue::KeyedFile::Mode::kInput);
    ASSERT_TRUE(reader.holding());
    ExpectFileFailure(RunProgram(dir.path(), "TUNEZDEL", "BAD\ry\r"), "61");
  }
  EXPECT_EQ(kThreeRows, Items(dir.File()));
}

}  // namespace
