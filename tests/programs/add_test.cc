// TUNEZ as a user runs it with its answers from a pipe: the exact screen,
// the exit code and the items stored afterwards.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "both_kinds.h"
#include "catalogue_rows.h"
#include "escaped.h"
#include "file_holder.h"
#include "file_report.h"
#include "run_program.h"
#include "temp_dir.h"

using harness::Escaped;
using harness::ProcessResult;
using harness::RunProgram;

namespace {

std::string BlankLines(int count) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += " \r\n";
  return lines;
}

const std::string kAskTitle = "ENTER MUSIC TITLE.\r\n";

// With redirected input nothing typed is echoed, so every item shows the
// same screen: the three prompts, 25 lines of one space before the write,
// one more after it, the question and a last line of one space.
const std::string kItemScreen =
    "ENTER MUSIC TITLE.\r\n"
    "ENTER PACKSGE TYPE (CD, LP, RECORD, Ect.).\r\n"
    "ENTER ARTIST NAME.\r\n" +
    BlankLines(25) +
    " \r\n"
    "ADD ANOTHER MUSIC RECORD (Y/N)?\r\n"
    " \r\n";

std::string Screen(int items, bool ends_at_title) {
  std::string screen;
  for (int i = 0; i < items; ++i) screen += kItemScreen;
  return ends_at_title ? screen + kAskTitle : screen;
}

const char kSeed[] = "00000|<0>|<0>|<0>";

// A fresh catalogue: the seed item only.
void Init(const TempDir& dir) {
  ProcessResult r = RunProgram(dir.path(), "TINIT", "");
  ASSERT_EQ(0, r.exit_code) << Escaped(r.err);
}

// Catalogues beside the fresh one, made after TINIT.
void FreshCatalogue(const TestCatalogue&) {}
void NoItemAtAll(const TestCatalogue& c) { c.Exec("DELETE FROM listem"); }
void HighestWasDeleted(const TestCatalogue& c) {
  c.Place({"00001", "FIRST", "CD", "ONE"});
  c.Place({"00002", "SECOND", "CD", "TWO"});
  c.Exec("DELETE FROM listem WHERE number = CAST('00002' AS BLOB)");
}
void WithAGap(const TestCatalogue& c) {
  c.Place({"00001", "FIRST", "CD", "ONE"});
  c.Place({"00003", "THIRD", "LP", "THREE"});
}
void HighestIs99999(const TestCatalogue& c) {
  c.Place({"00001", "FIRST", "CD", "ONE"});
  c.Place({"00003", "THIRD", "LP", "THREE"});
  c.Place({"99999", "LAST", "CD", "NINES"});
}

struct AddCase {
  const char* name;
  void (*set_up)(const TestCatalogue& catalogue);
  std::string input;
  int items_shown;     // whole item screens
  bool ends_at_title;  // the run ended at a blank title
  std::vector<std::string> rows;
};

class Add : public testing::TestWithParam<std::tuple<AddCase, Kind>> {};

TEST_P(Add, ScreenAndItems) {
  const AddCase& c = std::get<0>(GetParam());
  TestCatalogue catalogue(std::get<1>(GetParam()));
  catalogue.Make({});
  c.set_up(catalogue);
  ProcessResult r = catalogue.Run("TUNEZ", c.input);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(0, r.term_signal);
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ(Escaped(Screen(c.items_shown, c.ends_at_title)), Escaped(r.out));
  EXPECT_EQ("", Escaped(r.err));
  EXPECT_EQ(c.rows, catalogue.Items());
  EXPECT_EQ("ok", catalogue.Integrity());
  EXPECT_EQ(catalogue.kind() == Kind::kFile ? "tunez.dat" : "",
            catalogue.dir().Listing());
}

INSTANTIATE_TEST_SUITE_P(Numbering, Add, testing::Combine(testing::Values(
    AddCase{"OneItem", FreshCatalogue, "abba gold\rcd\rabba\rn\r", 1, false,
            {kSeed, "00001|ABBA GOLD|CD|ABBA"}},
    AddCase{"TwoItems", FreshCatalogue,
            "abba gold\rcd\rabba\ry\rbad\rlp\rmichael jackson\rn\r", 2, false,
            {kSeed, "00001|ABBA GOLD|CD|ABBA", "00002|BAD|LP|MICHAEL JACKSON"}},
    AddCase{"NoItemAtAll", NoItemAtAll, "abba gold\rcd\rabba\rn\r", 1, false,
            {"00001|ABBA GOLD|CD|ABBA"}},
    AddCase{"HighestDeletedIsGivenAgain", HighestWasDeleted,
            "new\rcd\rartist\rn\r", 1, false,
            {kSeed, "00001|FIRST|CD|ONE", "00002|NEW|CD|ARTIST"}},
    AddCase{"GapBelowHighestIsNotFilled", WithAGap, "new\rcd\rartist\rn\r", 1,
            false,
            {kSeed, "00001|FIRST|CD|ONE", "00003|THIRD|LP|THREE",
             "00004|NEW|CD|ARTIST"}},
    // Past 99999 the counter wraps to 00000, which the seed holds: the item
    // goes under the next free number, and the counter goes on from there.
    AddCase{"WrapTakesTheNextFreeNumbers", HighestIs99999,
            "wrapped\rcd\rone\ry\rnext\rlp\rtwo\rn\r", 2, false,
            {kSeed, "00001|FIRST|CD|ONE", "00002|WRAPPED|CD|ONE",
             "00003|THIRD|LP|THREE", "00004|NEXT|LP|TWO",
             "99999|LAST|CD|NINES"}}),
                     BothKinds()),
    KindedName());

INSTANTIATE_TEST_SUITE_P(BlankTitle, Add, testing::Combine(testing::Values(
    AddCase{"EnterAlone", FreshCatalogue, "\rcd\rabba\rn\r", 0, true, {kSeed}},
    AddCase{"Spaces", FreshCatalogue, "     \rcd\rabba\rn\r", 0, true, {kSeed}},
    AddCase{"NoInputAtAll", FreshCatalogue, "", 0, true, {kSeed}},
    AddCase{"AfterTwoItems", FreshCatalogue, "a\rb\rc\ry\rd\re\rf\ry\r\r", 2,
            true, {kSeed, "00001|A|B|C", "00002|D|E|F"}}),
                     BothKinds()),
    KindedName());

INSTANTIATE_TEST_SUITE_P(Fields, Add, testing::Combine(testing::Values(
    AddCase{"BlankPackageAndArtistAreSpaces", FreshCatalogue,
            "title only\r\r\rn\r", 1, false, {kSeed, "00001|TITLE ONLY||"}},
    AddCase{"LowerCaseIsStoredUpperCase", FreshCatalogue,
            "abc 123 (live!) #2\r7\"-lp\rmr. x & the y's\rn\r", 1, false,
            {kSeed, "00001|ABC 123 (LIVE!) #2|7\"-LP|MR. X & THE Y'S"}},
    AddCase{"LongAnswersAreCutAtTheWidth", FreshCatalogue,
            "abcdefghijklmnopqrstuvwxyz0123456789extra\r"
            "cassette tape\r"
            "the artist whose name is far too long\rn\r",
            1, false,
            {kSeed,
             "00001|ABCDEFGHIJKLMNOPQRSTUVWXYZ012345|CASSETTE|"
             "THE ARTIST WHOSE NAME IS FAR TOO"}},
    // Upper-casing touches only a to z; a character of several bytes is
    // stored whole, or dropped whole when it does not fit.
    AddCase{"Utf8StoredWholeOrNotAtAll", FreshCatalogue,
            "caf\xC3\xA9\rabcdef\xE6\x97\xA5\r" + std::string(31, 'a') +
                "\xC3\xA9z\rn\r",
            1, false,
            {kSeed, "00001|CAF\xC3\xA9|ABCDEF|" + std::string(31, 'A') + "Z"}},
    AddCase{"InvalidUtf8IsDropped", FreshCatalogue,
            "\xFF\xFE" "ab\xC3\r\x80\xBF" "cd\xE2\x28\rx\xF8y\rn\r", 1, false,
            {kSeed, "00001|AB|CD(|XY"}},
    // CR, LF and CR LF each end one answer; other control bytes are
    // skipped; Tab and ESC end an answer like CR.
    AddCase{"CrLfLineEnds", FreshCatalogue,
            "abba gold\r\ncd\r\nabba\r\nn\r\n", 1, false,
            {kSeed, "00001|ABBA GOLD|CD|ABBA"}},
    AddCase{"ControlBytesSkippedTabAndEscEnd", FreshCatalogue,
            "ab\x01\x08\x7F" "c\x1B" "cd\t\x02" "ab\x0B" "ba\rn\r", 1, false,
            {kSeed, "00001|ABC|CD|ABBA"}},
    AddCase{"LfLineEnds", FreshCatalogue, "abba gold\ncd\nabba\nn\n", 1,
            false, {kSeed, "00001|ABBA GOLD|CD|ABBA"}},
    // The answer that meets the end of the input ends there; every later
    // answer is Enter alone.
    AddCase{"InputEndsInTheTitle", FreshCatalogue, "abba", 1, false,
            {kSeed, "00001|ABBA||"}},
    AddCase{"CtrlZEndsTheInput", FreshCatalogue, "abba\x1A" "cd\rx\rn\r", 1,
            false, {kSeed, "00001|ABBA||"}}),
                     BothKinds()),
    KindedName());

INSTANTIATE_TEST_SUITE_P(Question, Add, testing::Combine(testing::Values(
    // A never answered question holds a zero byte: Enter alone there is
    // neither yes nor no, and the run ends after the close.
    AddCase{"EnterAloneAtTheFirstQuestionEnds", FreshCatalogue,
            "a\rb\rc\r\rd\re\rf\rn\r", 1, false, {kSeed, "00001|A|B|C"}},
    AddCase{"InputEndsAtTheQuestion", FreshCatalogue, "a\rb\rc\r", 1, false,
            {kSeed, "00001|A|B|C"}},
    AddCase{"EnterAloneRepeatsAnEarlierY", FreshCatalogue,
            "a\rb\rc\rY\rd\re\rf\r\rg\rh\ri\rN\rj\rk\rl\rn\r", 3, false,
            {kSeed, "00001|A|B|C", "00002|D|E|F", "00003|G|H|I"}},
    AddCase{"YesKeepsOnlyItsFirstLetter", FreshCatalogue,
            "a\rb\rc\ryes\rd\re\rf\r\rg\rh\ri\rn\r", 3, false,
            {kSeed, "00001|A|B|C", "00002|D|E|F", "00003|G|H|I"}},
    AddCase{"UpperNEnds", FreshCatalogue, "a\rb\rc\rN\rd\re\rf\ry\r", 1, false,
            {kSeed, "00001|A|B|C"}},
    AddCase{"LowerNEnds", FreshCatalogue, "a\rb\rc\rn\rd\re\rf\ry\r", 1, false,
            {kSeed, "00001|A|B|C"}},
    AddCase{"OtherAnswerEnds", FreshCatalogue, "a\rb\rc\rx\rd\re\rf\ry\r", 1,
            false, {kSeed, "00001|A|B|C"}},
    AddCase{"OtherAnswerAfterYesEnds", FreshCatalogue,
            "a\rb\rc\ry\rd\re\rf\r?\rg\rh\ri\ry\r", 2, false,
            {kSeed, "00001|A|B|C", "00002|D|E|F"}}),
                     BothKinds()),
    KindedName());

// The two report lines of a file failure, the second naming the call site.
void ExpectReport(const ProcessResult& r, const char* status) {
  ::ExpectReport(r, status, "TUNEZ");
}

TEST(AddFailure, NoCatalogueFileGives35AndCreatesNone) {
  TempDir dir;
  ExpectReport(RunProgram(dir.path(), "TUNEZ", "abba\rcd\rabba\rn\r"), "35");
  EXPECT_EQ("", dir.Listing());
}

TEST(AddFailure, CatalogueHeldByAnotherProgramGives61) {
  const catalogue::KeyedFile::Mode modes[] = {
      catalogue::KeyedFile::Mode::kInput,
      catalogue::KeyedFile::Mode::kInputOutput};
  for (auto mode : modes) {
    TempDir dir;
    Init(dir);
    PlaceItem(dir.File(), "00001", "KEEP ME", "CD", "");
    std::string before = ReadFileBytes(dir.File());
    {
      FileHolder holder(dir.File(), mode);
      ASSERT_TRUE(holder.holding());
      ExpectReport(RunProgram(dir.path(), "TUNEZ", "new\rcd\rartist\rn\r"),
                   "61");
    }
    EXPECT_EQ(before, ReadFileBytes(dir.File()));
  }
}

// A highest number that is not five digits (another tool wrote it) is
// damage: nothing is added, the file keeps every byte. One that is lower
// than a stranger's is not counted on and does no harm.
TEST(AddHighestNumber, NotFiveDigitsGives39AndAddsNothing) {
  struct Case {
    const char* number;
    bool refused;
  };
  const Case cases[] = {{"ZZZZZ", true}, {"9999:", true}, {"0001 ", true},
                        {"1234A", true}, {"-0001", false}, {"\x00\x00\x00\x00\x01", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Escaped(c.number));
    TempDir dir;
    Init(dir);
    PlaceItem(dir.File(), "00001", "FIRST", "CD", "ONE");
    PlaceItem(dir.File(), std::string(c.number, 5), "ODD", "CD", "TWO");
    std::string before = ReadFileBytes(dir.File());
    ProcessResult r = RunProgram(dir.path(), "TUNEZ", "new\rcd\rartist\rn\r");
    if (c.refused) {
      ExpectReport(r, "39");
      EXPECT_TRUE(before == ReadFileBytes(dir.File())) << "the file changed";
    } else {
      EXPECT_EQ(0, r.exit_code) << Escaped(r.err);
      EXPECT_EQ(4u, Items(dir.File()).size());
    }
  }
}

TEST(AddBlankTitle, AtTheFirstPromptLeavesTheFileByteForByte) {
  TempDir dir;
  Init(dir);
  PlaceItem(dir.File(), "00001", "KEEP ME", "CD", "");
  std::string before = ReadFileBytes(dir.File());
  ProcessResult r = RunProgram(dir.path(), "TUNEZ", "\r");
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ(Escaped(kAskTitle), Escaped(r.out));
  EXPECT_EQ(before, ReadFileBytes(dir.File()));
}

// With every number from 00000 to 99999 taken the item cannot be stored:
// the program says so and goes on with the question.
TEST(AddFullCatalogue, SaysSoAndGoesOn) {
  TempDir dir;
  Init(dir);
  ExecSql(dir.File(),
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
          "WHERE i < 99999) "
          "INSERT INTO listem SELECT CAST(printf('%05d', i) AS BLOB), "
          "CAST(printf('%-32s', 'FULL') AS BLOB), "
          "CAST(printf('%-8s', 'CD') AS BLOB), "
          "CAST(printf('%-32s', 'ARTIST') AS BLOB) FROM n");
  ASSERT_EQ(100000u, Items(dir.File()).size());
  // Reading 100000 items and trying every number takes a while under the
  // sanitizers.
  ProcessResult r =
      RunProgram(dir.path(), "TUNEZ", "one more\rcd\rx\rn\r", 120000);
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ(Escaped("ENTER MUSIC TITLE.\r\n"
                    "ENTER PACKSGE TYPE (CD, LP, RECORD, Ect.).\r\n"
                    "ENTER ARTIST NAME.\r\n" +
                    BlankLines(25) +
                    "CATALOGUE FULL, RECORD NOT ADDED\r\n"
                    " \r\n"
                    "ADD ANOTHER MUSIC RECORD (Y/N)?\r\n"
                    " \r\n"),
            Escaped(r.out));
  std::vector<std::string> rows = Items(dir.File());
  EXPECT_EQ(100000u, rows.size());
  EXPECT_EQ(kSeed, rows.front());
  EXPECT_EQ("99999|FULL|CD|ARTIST", rows.back());
}

// Whatever arrives on standard input, the run comes to a normal end, shows
// only whole item screens, and every stored field has its exact width.
TEST(AddHostileInput, NeverBreaksTheCatalogue) {
  using namespace std::string_literals;
  std::mt19937 random(20240611);
  std::string noise;
  for (int i = 0; i < 3000; ++i) noise += static_cast<char>(random() & 0xFF);
  // Twenty items whose answers are noise without the bytes that end an
  // answer or the input: each answer still ends where its CR is.
  std::string noisy_items;
  for (int item = 0; item < 20; ++item) {
    for (int field = 0; field < 3; ++field) {
      noisy_items += field == 0 ? "t" : "";
      for (int n = static_cast<int>(random() % 60); n > 0; --n) {
        char b = static_cast<char>(random() & 0xFF);
        if (b != '\r' && b != '\n' && b != '\t' && b != '\x1B' && b != '\x1A')
          noisy_items += b;
      }
      noisy_items += '\r';
    }
    noisy_items += item < 19 ? "y\r" : "n\r";
  }
  std::string every_byte;
  for (int round = 0; round < 3; ++round)
    for (int b = 255; b >= 0; --b) every_byte += static_cast<char>(b);
  const std::string inputs[] = {
      noise,
      noisy_items,
      every_byte,
      "\0\0\0a\0b\0\rc\0\rd\0\ry\0\r"s,
      "t\x1B[A\x1B[15~\x1BOP\x1B\x1B" "title\x1B[D\r\x7F\x7F\x08\rx\x1B\ry\r",
      "\xC0\xAF\xE0\x80\xAF\xED\xA0\x80\xF4\x90\x80\x80\xF0\x9F\x8E\xB5\r"
      "\xF0\x9F\x8E\xB5\xF0\x9F\x8E\xB5\xF0\r\xC3\r\r",
  };
  for (const std::string& input : inputs) {
    TempDir dir;
    Init(dir);
    ProcessResult r = RunProgram(dir.path(), "TUNEZ", input);
    SCOPED_TRACE(Escaped(input.substr(0, 80)));
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(0, r.term_signal);
    EXPECT_EQ(0, r.exit_code);
    EXPECT_EQ("", Escaped(r.err));
    std::vector<std::string> rows = Items(dir.File());
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(kSeed, rows[0]);
    int added = static_cast<int>(rows.size()) - 1;
    if (input == noisy_items) {
      EXPECT_EQ(20, added);
    }
    std::string out = r.out;
    bool at_title = out.size() >= kAskTitle.size() &&
                    out.compare(out.size() - kAskTitle.size(),
                                kAskTitle.size(), kAskTitle) == 0;
    EXPECT_EQ(Escaped(Screen(added, at_title)), Escaped(out));
    for (std::size_t i = 1; i < rows.size(); ++i) {
      EXPECT_EQ(std::string::npos, rows[i].find("<BAD>")) << rows[i];
      char number[24];
      std::snprintf(number, sizeof number, "%05zu", i);
      EXPECT_EQ(number, rows[i].substr(0, 5));
    }
    EXPECT_EQ("ok", IntegrityCheck(dir.File()));
  }
}

}  // namespace
