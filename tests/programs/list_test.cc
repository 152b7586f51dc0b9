// TLIST and TLIST2 as a user runs them with input from a pipe: the exact
// quick view for a given catalogue, its pages and counts, and the file
// left as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "both_kinds.h"
#include "catalogue_rows.h"
#include "escaped.h"
#include "file_holder.h"
#include "file_report.h"
#include "run_program.h"
#include "screen_text.h"
#include "temp_dir.h"

using harness::Escaped;
using harness::Padded;
using harness::ProcessResult;
using harness::RunProgram;

namespace {

// Heading, one-space line, column header (written in three pieces), one-space
// line.
const std::string kTop =
    "                               QUICK VIEW\r\n"
    " \r\n"
    "MUSIC TITLE "
    "                       PACKAGE"
    "                ARTIST\r\n"
    " \r\n";
static_assert(sizeof("                               QUICK VIEW") - 1 == 41);
static_assert(sizeof("MUSIC TITLE "
                     "                       PACKAGE"
                     "                ARTIST") - 1 == 64);

// One-space line, then the footer (76 bytes) with the count. With redirected
// input the answer read after it echoes nothing.
std::string Pause(const char* count) {
  return std::string(" \r\n"
                     "PRESS ENTER TO CONTINUE . . .           "
                     "                 RECORD COUNT: ") +
         count + "\r\n";
}

// A 78-byte item line: title 32, 3 spaces, package 8, 3 spaces, artist 32.
constexpr auto& Line = harness::ListingLine;

using Item = PlacedItem;

// Items 1 to n, numbered, titled and named so that number order, title order
// and package order (all "CD") agree.
std::vector<Item> Numbered(int n) {
  std::vector<Item> items;
  for (int i = 1; i <= n; ++i) {
    char number[16], title[24], artist[24];
    std::snprintf(number, sizeof number, "%05d", i);
    std::snprintf(title, sizeof title, "SONG %02d", i);
    std::snprintf(artist, sizeof artist, "SINGER %02d", i);
    items.push_back({number, title, "CD", artist});
  }
  return items;
}
// The item lines of Numbered() items from..to.
std::string Lines(int from, int to) {
  std::string lines;
  for (int i = from; i <= to; ++i) {
    char title[24], artist[24];
    std::snprintf(title, sizeof title, "SONG %02d", i);
    std::snprintf(artist, sizeof artist, "SINGER %02d", i);
    lines += Line(title, "CD", artist);
  }
  return lines;
}

// Runs a listing and checks it ends normally with exactly `expected` and
// leaves the catalogue as it was.
void ExpectListing(const TestCatalogue& catalogue, const char* program,
                   const std::string& input, const std::string& expected) {
  SCOPED_TRACE(program);
  std::string before = catalogue.Snapshot();
  ProcessResult r = catalogue.Run(program, input);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(0, r.term_signal);
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ(Escaped(expected), Escaped(r.out));
  EXPECT_EQ("", Escaped(r.err));
  EXPECT_EQ(before, catalogue.Snapshot());
  EXPECT_EQ(catalogue.kind() == Kind::kFile ? "tunez.dat" : "",
            catalogue.dir().Listing());
}

struct ListCase {
  const char* name;
  std::vector<Item> items;
  std::string by_title;    // what TLIST shows
  std::string by_package;  // what TLIST2 shows
};

class List : public testing::TestWithParam<std::tuple<ListCase, Kind>> {};

TEST_P(List, ExactQuickView) {
  const ListCase& c = std::get<0>(GetParam());
  TestCatalogue catalogue(std::get<1>(GetParam()));
  catalogue.Make(c.items);
  ExpectListing(catalogue, "TLIST", "", c.by_title);
  ExpectListing(catalogue, "TLIST2", "", c.by_package);
}

// The pause within the listing comes only when another item follows; the
// pause after the last item is always the final one.
INSTANTIATE_TEST_SUITE_P(Pages, List, testing::Combine(testing::Values(
    ListCase{"SeedOnly", {}, kTop + Pause("00000"), kTop + Pause("00000")},
    ListCase{"OneItem", Numbered(1), kTop + Lines(1, 1) + Pause("00001"),
             kTop + Lines(1, 1) + Pause("00001")},
    ListCase{"EighteenItems", Numbered(18),
             kTop + Lines(1, 18) + Pause("00018"),
             kTop + Lines(1, 18) + Pause("00018")},
    ListCase{"NineteenItems", Numbered(19),
             kTop + Lines(1, 18) + Pause("00018") + Lines(19, 19) +
                 Pause("00019"),
             kTop + Lines(1, 18) + Pause("00018") + Lines(19, 19) +
                 Pause("00019")},
    ListCase{"ThirtySixItems", Numbered(36),
             kTop + Lines(1, 18) + Pause("00018") + Lines(19, 36) +
                 Pause("00036"),
             kTop + Lines(1, 18) + Pause("00018") + Lines(19, 36) +
                 Pause("00036")},
    ListCase{"ThirtySevenItems", Numbered(37),
             kTop + Lines(1, 18) + Pause("00018") + Lines(19, 36) +
                 Pause("00036") + Lines(37, 37) + Pause("00037"),
             kTop + Lines(1, 18) + Pause("00018") + Lines(19, 36) +
                 Pause("00036") + Lines(37, 37) + Pause("00037")}),
                     BothKinds()),
    KindedName());

const std::string kEtoile = Padded("\xC3\x89TOILE", 32) + "    " + Padded("LP", 8) +
                            "   " + Padded("E", 32) + "\r\n";
const std::string kNineToFive = Padded("9 TO 5", 32) + "   " + Padded("\xC3\xA9P", 8) +
                                "    " + Padded("A", 32) + "\r\n";

INSTANTIATE_TEST_SUITE_P(Order, List, testing::Combine(testing::Values(
    // Equal keys come in number order, whatever order they were placed in.
    ListCase{"EqualKeysInNumberOrder",
             {{"00007", "SAME", "CD", "SEVEN"},
              {"00003", "SAME", "LP", "THREE"},
              {"00005", "ALPHA", "RECORD", "FIVE"},
              {"00002", "ZED", "CD", "TWO"}},
             kTop + Line("ALPHA", "RECORD", "FIVE") +
                 Line("SAME", "LP", "THREE") + Line("SAME", "CD", "SEVEN") +
                 Line("ZED", "CD", "TWO") + Pause("00004"),
             kTop + Line("ZED", "CD", "TWO") + Line("SAME", "CD", "SEVEN") +
                 Line("SAME", "LP", "THREE") +
                 Line("ALPHA", "RECORD", "FIVE") + Pause("00004")},
    // A key of all spaces equals the value the listing positions on.
    ListCase{"AllSpaceKeysFirst",
             {{"00001", "BLUE", "LP", "ONE"},
              {"00002", "", "CD", "NO TITLE"},
              {"00003", "ABBEY", "", "NO PACKAGE"},
              {"00004", " LEADING SPACE", "TAPE", "FOUR"}},
             kTop + Line("", "CD", "NO TITLE") +
                 Line(" LEADING SPACE", "TAPE", "FOUR") +
                 Line("ABBEY", "", "NO PACKAGE") + Line("BLUE", "LP", "ONE") +
                 Pause("00004"),
             kTop + Line("ABBEY", "", "NO PACKAGE") +
                 Line("", "CD", "NO TITLE") + Line("BLUE", "LP", "ONE") +
                 Line(" LEADING SPACE", "TAPE", "FOUR") + Pause("00004")},
    // Byte order of the stored fields: digits before letters, CD before
    // LP, a shorter key before a longer one that starts the same, bytes
    // above 0x7F last. (The accented letter takes two bytes and one
    // column: a space after its field keeps the next column in place.)
    ListCase{"ByteOrder",
             {{"00001", "\xC3\x89TOILE", "LP", "E"},
              {"00002", "ZOO", "LPX", "D"},
              {"00003", "ABC", "CD", "C"},
              {"00004", "AB", "12IN", "B"},
              {"00005", "9 TO 5", "\xC3\xA9P", "A"}},
             kTop + kNineToFive + Line("AB", "12IN", "B") +
                 Line("ABC", "CD", "C") + Line("ZOO", "LPX", "D") + kEtoile +
                 Pause("00005"),
             kTop + Line("AB", "12IN", "B") + Line("ABC", "CD", "C") +
                 kEtoile + Line("ZOO", "LPX", "D") + kNineToFive +
                 Pause("00005")},
    // Fields at their full widths fill the line exactly; nothing is cut.
    ListCase{"FullWidthFields",
             {{"00001", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "CASSETTE",
               "THE ARTIST WHOSE NAME IS FAR TOO"}},
             kTop +
                 "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345   CASSETTE   "
                 "THE ARTIST WHOSE NAME IS FAR TOO\r\n" +
                 Pause("00001"),
             kTop +
                 "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345   CASSETTE   "
                 "THE ARTIST WHOSE NAME IS FAR TOO\r\n" +
                 Pause("00001")}),
                     BothKinds()),
    KindedName());

// Whatever is typed at a pause goes on to the next page; input that ends
// (with no terminal to fall back on) lets the listing run to its end.
TEST(ListPause, AnythingTypedGoesOn) {
  TestCatalogue dir(Kind::kFile);
  dir.Make(Numbered(37));
  const std::string expected = kTop + Lines(1, 18) + Pause("00018") +
                               Lines(19, 36) + Pause("00036") +
                               Lines(37, 37) + Pause("00037");
  const std::string inputs[] = {
      "",
      "\r\r\r",
      "\r",
      "a long answer typed at the first pause\rand another\rx\r",
      "\x01\x02\x7F\x08\n\x1B\t\x1B[A\x1BOP",
      "\xFF\xC3\xE6\x97\xA5\x80\r",
      "\x1A" "more\r",
  };
  for (const std::string& input : inputs) {
    SCOPED_TRACE(Escaped(input));
    ExpectListing(dir, "TLIST", input, expected);
    ExpectListing(dir, "TLIST2", input, expected);
  }
}

const char* const kListings[] = {"TLIST", "TLIST2"};

TEST(ListFailure, NoCatalogueFileGives35AndCreatesNone) {
  for (const char* program : kListings) {
    TempDir dir;
    ExpectReport(RunProgram(dir.path(), program, "\r"), "35", program);
    EXPECT_EQ("", dir.Listing());
  }
}

// Listings share the catalogue with each other. A file they share with no
// program that updates it; a server with every program, since nothing is
// held there between statements.
class ListSharing : public testing::TestWithParam<Kind> {};

TEST_P(ListSharing, RunsBesideAnotherReader) {
  TestCatalogue catalogue(GetParam());
  catalogue.Make(Numbered(1));
  FileHolder reader(catalogue.place(), catalogue::KeyedFile::Mode::kInput);
  ASSERT_TRUE(reader.holding());
  for (const char* program : kListings)
    ExpectListing(catalogue, program, "", kTop + Lines(1, 1) + Pause("00001"));
}

TEST_P(ListSharing, RefusedOnAFileListedOnAServerBesideAnUpdater) {
  TestCatalogue catalogue(GetParam());
  catalogue.Make(Numbered(1));
  std::string before = catalogue.Snapshot();
  {
    FileHolder updater(catalogue.place(),
                       catalogue::KeyedFile::Mode::kInputOutput);
    ASSERT_TRUE(updater.holding());
    for (const char* program : kListings) {
      SCOPED_TRACE(program);
      if (GetParam() == Kind::kFile) {
        ExpectReport(catalogue.Run(program, ""), "61", program);
      } else {
        ExpectListing(catalogue, program, "",
                      kTop + Lines(1, 1) + Pause("00001"));
      }
    }
  }
  EXPECT_EQ(before, catalogue.Snapshot());
}

INSTANTIATE_TEST_SUITE_P(Kinds, ListSharing, BothKinds(),
                         [](const auto& i) {
                           return i.param == Kind::kFile ? "File" : "Server";
                         });

}  // namespace
