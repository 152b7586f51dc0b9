// TUNEZCHG as a user runs it with redirected input: the exact screen bytes
// and the catalogue rows after each session.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue_rows.h"
#include "dialogue_session.h"
#include "escaped.h"
#include "run_program.h"
#include "screen_text.h"
#include "temp_dir.h"
#include "title_search_sessions.h"

using harness::Escaped;
using harness::Padded;
using harness::ProcessResult;
using harness::RunProgram;
using harness::ShownItem;

namespace {

using Item = PlacedItem;

// Placed after TINIT, so the seed item 00000 is there too: ABBA GOLD, BAD
// and THRILLER, numbered 1 to 3.
const std::vector<Item>& kThree = ThreeItems();
const std::vector<std::string>& kThreeRows = ThreeItemRows();

// Two items titled BLUE; the one placed first has the higher number.
const std::vector<Item>& kTwoBlue = TwoBlueItems();
const std::vector<std::string> kTwoBlueRows = {
    "00000|<0>|<0>|<0>",
    "00002|BLUE|CD|EARLIER",
    "00005|BLUE|LP|LATER",
    "00007|CALM|CD|LAST",
};

// Screen pieces, each with its line ends.
const SearchTexts& kTexts = ChangeTexts();
const std::string& kAskTitle = kTexts.ask_title;
const std::string kAskSeeNext = kAskSeeNextText;
const std::string kAskField =
    " \r\n"
    "ENTER THE NUMBER OF THE FIELD\r\n"
    " TO CHANGE (1-3) ZERO QUITS.\r\n";
const std::string kInvalid = "INVALID ENTRY\r\n";
const std::string kAskNewTitle = "ENTER NEW MUSIC TITLE NAME.\r\n";
const std::string kAskNewPackage =
    "ENTER NEW PACKAGE TYPE (CD, LP, RECORD, ECT.).\r\n";
const std::string kAskNewArtist = "ENTER NEW ARTIST NAME.\r\n";

// The item as shown: a line holding one space and the three labelled lines.
std::string Shown(const char* title, const char* package, const char* artist) {
  return ShownItem(harness::kChangeLabels, title, package, artist);
}
// Shown and asked about, for the items of kThree and kTwoBlue.
const std::string kAbba = Reviewed(kTexts, kThree[0]);
const std::string kBad = Reviewed(kTexts, kThree[1]);
const std::string kThriller = Reviewed(kTexts, kThree[2]);
const std::string kBlueEarlier = Reviewed(kTexts, kTwoBlue[1]);
const std::string kBlueLater = Reviewed(kTexts, kTwoBlue[0]);

using Session = DialogueSession;

// When the input runs out, every later answer is Enter alone: an undecided
// end then asks for the title once more, and that ends the run.
INSTANTIATE_TEST_SUITE_P(
    ChangeSearch, Dialogue,
    RowsOf(kTexts, SharedSearchSessions(kTexts), {
        // A mark sorts below every letter, yet above the seed item.
        Session{"SeedItemIsNeverShown", &kThree, "!\rn\rn\r",
                kAskTitle + kAbba + kAskSeeNext, kThreeRows},
    }),
    KindedName());

INSTANTIATE_TEST_SUITE_P(
    ChangeSteppingOn, Dialogue,
    RowsOf(kTexts, SharedSteppingSessions(kTexts), {
        Session{
            "EqualTitlesInNumberOrder", &kTwoBlue, "blue\rn\ry\rn\rn\r",
            kAskTitle + kBlueEarlier + kAskSeeNext + kBlueLater + kAskSeeNext,
            kTwoBlueRows},
        // The title area is filled with spaces again, so BA is searched as
        // BA and not over what is left of THRILLER.
        Session{"PastTheLastAfterOneStep", &kThree,
                "THRILLER\rn\ry\rBA\rn\rn\r",
                kAskTitle + kThriller + kAskSeeNext + kAskTitle + kBad +
                    kAskSeeNext,
                kThreeRows},
    }),
    KindedName());

INSTANTIATE_TEST_SUITE_P(
    ChangeAnswers, Dialogue,
    RowsOf(kTexts, SharedAnswerSessions(kTexts), {
        Session{"EnterAloneAtSeeNextAfterYIsY", &kThree,
                "ABBA\rn\ry\rn\r\rn\rn\r",
                kAskTitle + kAbba + kAskSeeNext + kBad + kAskSeeNext +
                    kThriller + kAskSeeNext,
                kThreeRows},
    }),
    KindedName());

INSTANTIATE_TEST_SUITE_P(
    ChangeFieldNumber, Dialogue,
    RowsOf(kTexts, {}, {
        Session{"ZeroRightAwayEnds", &kThree, "BAD\ry\r0\rn\r",
                kAskTitle + kBad + kAskField, kThreeRows},
        Session{"FourToNineAreInvalid", &kThree,
                "BAD\ry\r4\r5\r6\r7\r8\r9\r0\r",
                kAskTitle + kBad + kAskField + kInvalid + kAskField + kInvalid +
                    kAskField + kInvalid + kAskField + kInvalid + kAskField +
                    kInvalid + kAskField + kInvalid + kAskField,
                kThreeRows},
        // Redirected input: what is not a digit is dropped, a
        // second digit too.
        Session{"OnlyOneDigitIsTaken", &kThree, "BAD\ry\rx-02\rn\r",
                kAskTitle + kBad + kAskField, kThreeRows},
        Session{"EnterAloneEndsLikeZero", &kThree, "BAD\ry\r\r1\rnew\r",
                kAskTitle + kBad + kAskField, kThreeRows},
        Session{"InputRunOutEndsLikeZero", &kThree, "BAD\ry\r",
                kAskTitle + kBad + kAskField, kThreeRows},
        // A digit that meets the end of the input is kept; the
        // new artist is then Enter alone, so all spaces.
        Session{
            "DigitAtTheEndOfInputIsKept",
            &kThree,
            "BAD\ry\r3",
            kAskTitle + kBad + kAskField + kAskNewArtist +
                Shown("BAD", "LP", "") + kAskField,
            {kThreeRows[0], kThreeRows[1], "00002|BAD|LP|", kThreeRows[3]}}}),
    KindedName());

INSTANTIATE_TEST_SUITE_P(
    ChangeFields, Dialogue,
    RowsOf(kTexts, {}, {
        Session{"Title",
                &kThree,
                "BAD\ry\r1\rbad remix\r0\r",
                kAskTitle + kBad + kAskField + kAskNewTitle +
                    Shown("BAD REMIX", "LP", "THE SINGER") + kAskField,
                {kThreeRows[0], kThreeRows[1], "00002|BAD REMIX|LP|THE SINGER",
                 kThreeRows[3]}},
        Session{"Package",
                &kThree,
                "BAD\ry\r2\rtape\r0\r",
                kAskTitle + kBad + kAskField + kAskNewPackage +
                    Shown("BAD", "TAPE", "THE SINGER") + kAskField,
                {kThreeRows[0], kThreeRows[1], "00002|BAD|TAPE|THE SINGER",
                 kThreeRows[3]}},
        Session{"Artist",
                &kThree,
                "BAD\ry\r3\rsomeone else\r0\r",
                kAskTitle + kBad + kAskField + kAskNewArtist +
                    Shown("BAD", "LP", "SOMEONE ELSE") + kAskField,
                {kThreeRows[0], kThreeRows[1], "00002|BAD|LP|SOMEONE ELSE",
                 kThreeRows[3]}},
        // Each new value is a whole field: shorter than the old one, it is
        // padded with spaces and not laid over it.
        Session{"AllThreeThenEnterAlone",
                &kThree,
                "THRILLER\ry\r3\rx\r2\rcd\r1\rt\r\r",
                kAskTitle + kThriller + kAskField + kAskNewArtist +
                    Shown("THRILLER", "RECORD", "X") + kAskField +
                    kAskNewPackage + Shown("THRILLER", "CD", "X") + kAskField +
                    kAskNewTitle + Shown("T", "CD", "X") + kAskField,
                {kThreeRows[0], kThreeRows[1], kThreeRows[2], "00003|T|CD|X"}},
        Session{"BlankTitleIsThirtyTwoSpaces",
                &kThree,
                "BAD\ry\r1\r\r0\r",
                kAskTitle + kBad + kAskField + kAskNewTitle +
                    Shown("", "LP", "THE SINGER") + kAskField,
                {kThreeRows[0], kThreeRows[1], "00002||LP|THE SINGER",
                 kThreeRows[3]}},
        // The bytes past 8 are dropped and do not reach the next answer.
        Session{"PackageCutAtEight",
                &kThree,
                "BAD\ry\r2\rcassette tape\r0\r",
                kAskTitle + kBad + kAskField + kAskNewPackage +
                    Shown("BAD", "CASSETTE", "THE SINGER") + kAskField,
                {kThreeRows[0], kThreeRows[1], "00002|BAD|CASSETTE|THE SINGER",
                 kThreeRows[3]}},
        Session{
            "InvalidThenAField",
            &kThree,
            "BAD\ry\r7\r3\rnew\r0\r",
            kAskTitle + kBad + kAskField + kInvalid + kAskField +
                kAskNewArtist + Shown("BAD", "LP", "NEW") + kAskField,
            {kThreeRows[0], kThreeRows[1], "00002|BAD|LP|NEW", kThreeRows[3]}},
        // The second BLUE is changed; the first, with the same title, stays.
        Session{
            "OnlyTheItemShownChanges",
            &kTwoBlue,
            "BLUE\rn\ry\ry\r1\rblue too\r3\rchanged\r0\r",
            kAskTitle + kBlueEarlier + kAskSeeNext + kBlueLater + kAskField +
                kAskNewTitle + Shown("BLUE TOO", "LP", "LATER") + kAskField +
                kAskNewArtist + Shown("BLUE TOO", "LP", "CHANGED") + kAskField,
            {kTwoBlueRows[0], kTwoBlueRows[1], "00005|BLUE TOO|LP|CHANGED",
             kTwoBlueRows[3]}}}),
    KindedName());

// The TLIST line of an item with this title (title, 3 spaces, package, ...).
std::size_t ListedAt(const std::string& listing, const char* title) {
  return listing.find("\r\n" + Padded(title, 32) + "   ");
}

TEST(ChangeLater, ABlankTitleIsOutOfReachOfLaterSearches) {
  TempDir dir;
  MakeCatalogue(dir, kThree);
  ASSERT_EQ(0,
            RunProgram(dir.path(), "TUNEZCHG", "BAD\ry\r1\r\r0\r").exit_code);
  // From the lowest title that can be typed, stepping on never reaches it.
  ProcessResult r = RunProgram(dir.path(), "TUNEZCHG", "!\rn\ry\rn\ry\r");
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ(Escaped(kAskTitle + kAbba + kAskSeeNext + kThriller + kAskSeeNext +
                    kAskTitle),
            Escaped(r.out));
  EXPECT_EQ((std::vector<std::string>{kThreeRows[0], kThreeRows[1],
                                      "00002||LP|THE SINGER", kThreeRows[3]}),
            Items(dir.File()));
}

TEST(ChangeLater, AChangedTitleMovesInTitleOrder) {
  TempDir dir;
  MakeCatalogue(dir, kThree);
  std::string before = RunProgram(dir.path(), "TLIST", "").out;
  ASSERT_NE(std::string::npos, ListedAt(before, "ABBA GOLD"));
  EXPECT_LT(ListedAt(before, "ABBA GOLD"), ListedAt(before, "BAD"));
  EXPECT_LT(ListedAt(before, "BAD"), ListedAt(before, "THRILLER"));

  ASSERT_EQ(
      0,
      RunProgram(dir.path(), "TUNEZCHG", "ABBA\ry\r1\rzebra\r0\r").exit_code);
  ProcessResult r = RunProgram(dir.path(), "TLIST", "");
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ(std::string::npos, ListedAt(r.out, "ABBA GOLD"));
  ASSERT_NE(std::string::npos, ListedAt(r.out, "BAD"));
  EXPECT_LT(ListedAt(r.out, "BAD"), ListedAt(r.out, "THRILLER"));
  EXPECT_LT(ListedAt(r.out, "THRILLER"), ListedAt(r.out, "ZEBRA"));
  EXPECT_NE(std::string::npos, ListedAt(r.out, "ZEBRA"));
}

}  // namespace
