// TUNEZDEL as a user runs it with redirected input: the exact screen bytes
// and the catalogue rows after each session.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue_rows.h"
#include "dialogue_session.h"
#include "run_program.h"
#include "screen_text.h"
#include "temp_dir.h"
#include "title_search_sessions.h"

using harness::ProcessResult;
using harness::RunProgram;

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
const SearchTexts& kTexts = DeleteTexts();
const std::string& kAskTitle = kTexts.ask_title;
const std::string kAskSeeNext = kAskSeeNextText;

// The item as shown, then the delete question.
const std::string kAbba = Reviewed(kTexts, kThree[0]);
const std::string kBad = Reviewed(kTexts, kThree[1]);
const std::string kThriller = Reviewed(kTexts, kThree[2]);
const std::string kBlueEarlier = Reviewed(kTexts, kTwoBlue[1]);
const std::string kBlueLater = Reviewed(kTexts, kTwoBlue[0]);

using Session = DialogueSession;

// When the input runs out, every later answer is Enter alone: an undecided
// end then asks for the title once more, and that ends the run.
INSTANTIATE_TEST_SUITE_P(
    DeleteSearch, Dialogue,
    RowsOf(kTexts, SharedSearchSessions(kTexts), {
        Session{"EnterAloneTitleEnds", &kThree, "\rBAD\ry\r", kAskTitle,
                kThreeRows},
    }),
    KindedName());

INSTANTIATE_TEST_SUITE_P(
    Deleting, Dialogue,
    RowsOf(kTexts, {}, {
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
                {kSeedRow, kBadRow, kBlankRow}}}),
    KindedName());

INSTANTIATE_TEST_SUITE_P(
    DeleteSteppingOn, Dialogue,
    RowsOf(kTexts, SharedSteppingSessions(kTexts), {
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
    }),
    KindedName());

INSTANTIATE_TEST_SUITE_P(
    DeleteAnswers, Dialogue,
    RowsOf(kTexts, SharedAnswerSessions(kTexts), {
        Session{
            "EnterAloneAtSeeNextAfterYIsY",
            &kThree,
            "ABBA\rn\ry\rn\r\ry\r",
            kAskTitle + kAbba + kAskSeeNext + kBad + kAskSeeNext + kThriller,
            {kSeedRow, kAbbaRow, kBadRow}},
    }),
    KindedName());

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

}  // namespace
