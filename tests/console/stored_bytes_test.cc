// What the programs write of a catalogue that someone else filled: every
// byte that is no part of a printable UTF-8 character reaches the screen as
// '?', one for each byte, in a pipe and at a terminal, and the file is left
// as it was. And what a user types: C1 controls are never stored.
#include <gtest/gtest.h>
#include <locale.h>
#include <wchar.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "built_programs.h"
#include "catalogue_rows.h"
#include "escaped.h"
#include "program_at_pty.h"
#include "pty_harness.h"
#include "run_program.h"
#include "screen_text.h"
#include "temp_dir.h"
#include "tmux_screen.h"

using harness::Escaped;
using harness::kChangeLabels;
using harness::kDeleteLabels;
using harness::Padded;
using harness::ProcessResult;
using harness::ProgramPath;
using harness::RunProgram;
using harness::ShownItem;

namespace {

using namespace std::string_literals;

// Each field as stored and as it must be shown, both at full width.
struct Field {
  std::string stored, shown;
};
struct HostileItem {
  const char* number;
  Field title, package, artist;
};

std::string AllC0FromZero() {
  std::string bytes;
  for (int b = 0x00; b <= 0x1E; ++b) bytes += static_cast<char>(b);
  return bytes;
}

// A field whose shown text is `shown` followed by `pad` spaces: one for each
// byte beyond the columns the field takes, so the next field starts where
// it would after a field of plain ASCII.
Field Aligned(const std::string& stored, const std::string& shown, std::size_t pad) {
  return {stored, shown + std::string(pad, ' ')};
}
Field Same(const std::string& plain) { return {plain, plain}; }

// Titles, package types and artists as someone else may have stored them.
// From item 4 on, the fields that follow a title (and some package types)
// are plain markers, so a screen can be searched for where they start.
const std::vector<HostileItem>& HostileItems() {
  static const std::vector<HostileItem> items = {
      // Every C0 byte, DEL, and escape sequences that would retitle the
      // window, clear the screen, query the terminal, or switch on paste.
      {"00001",
       {"A" + AllC0FromZero(), "A" + std::string(31, '?')},
       {Padded("C\x1F\x7F\x1B[2J", 8), "C???[2J "},
       {Padded("\x1B]0;T\x07\x1B[6n\x1B[?2004h", 32),
        Padded("?]0;T??[6n?[?2004h", 32)}},
      // C1 controls as UTF-8 and raw; bytes that are no UTF-8 (a cut
      // character, an overlong form, a surrogate, past U+10FFFF, a
      // noncharacter, an unassigned code point, a character cut by the end
      // of the field).
      {"00002",
       {Padded("B\xC2\x80\xC2\x85\xC2\x9B\xC2\x9F\x80\x9B\x9F\x8D", 32),
        Padded("B????????????", 32)},
       {Padded("D\xFF\xFE\xC0\xAF\xF8", 8), "D?????  "},
       {"\xC3x\xE6\x97y\xED\xA0\x80\xF4\x90\x80\x80\xEF\xBF\xBF\xCD\xB8" +
            std::string(13, ' ') + "\xE6\x97",
        "?x??y????????????" + std::string(13, ' ') + "??"}},
      // Ordinary UTF-8: accents, CJK, an emoji, U+FFFD, fullwidth letters,
      // a combining mark, a zero-width joiner, Thai with its vowel mark.
      {"00003",
       Aligned(Padded("CAF\xC3\x89 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xB5 \xEF\xBF\xBD", 32),
               Padded("CAF\xC3\x89 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xB5 \xEF\xBF\xBD", 32), 7),
       Aligned(Padded("\xEF\xBC\xAC\xEF\xBC\xB0", 8), Padded("\xEF\xBC\xAC\xEF\xBC\xB0", 8), 2),
       Aligned(Padded("ZOE\xCC\x88 \xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x8E\xA4 \xE0\xB8\x81\xE0\xB8\xB1", 32),
               Padded("ZOE\xCC\x88 \xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x8E\xA4 \xE0\xB8\x81\xE0\xB8\xB1", 32), 14)},
      // Plain ASCII: the row every other one must line up with.
      {"00004", Same(Padded("PLAIN ASCII", 32)), Same(Padded("@P04", 8)),
       Same(Padded("@A04 ASCII", 32))},
      // Precomposed accents (two bytes, one column each).
      {"00005",
       Aligned(Padded("BJ\xC3\x96RK CAF\xC3\x89 S\xC3\x83O", 32),
               Padded("BJ\xC3\x96RK CAF\xC3\x89 S\xC3\x83O", 32), 3),
       Aligned(Padded("CAF\xC3\x89", 8), Padded("CAF\xC3\x89", 8), 1),
       Same(Padded("@A05 PRECOMPOSED", 32))},
      // Combining accents (two bytes, no column).
      {"00006",
       Aligned(Padded("BJO\xCC\x88RK CAFE\xCC\x81", 32),
               Padded("BJO\xCC\x88RK CAFE\xCC\x81", 32), 4),
       Same(Padded("@P06", 8)), Same(Padded("@A06 COMBINING", 32))},
      // CJK (three bytes, two columns), in a title and a package type.
      {"00007",
       Aligned(Padded("\xE6\x97\xA5\xE6\x9C\xAC\xE3\x81\xAE\xE6\xAD\x8C", 32),
               Padded("\xE6\x97\xA5\xE6\x9C\xAC\xE3\x81\xAE\xE6\xAD\x8C", 32), 4),
       Aligned(Padded("\xE6\x97\xA5\xE6\x9C\xAC", 8), Padded("\xE6\x97\xA5\xE6\x9C\xAC", 8), 2),
       Same(Padded("@A07 CJK", 32))},
      // An emoji sequence with a zero width joiner (kept, no column).
      {"00008",
       Aligned(Padded("\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x8E\xA4 SINGER", 32),
               Padded("\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x8E\xA4 SINGER", 32), 7),
       Same(Padded("@P08", 8)), Same(Padded("@A08 ZWJ", 32))},
      // A flag: two regional indicators, four bytes and one column each.
      {"00009",
       Aligned(Padded("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7 FRANCE", 32),
               Padded("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7 FRANCE", 32), 6),
       Same(Padded("@P09", 8)), Same(Padded("@A09 FLAG", 32))},
      // An unclosed right-to-left override in the title, which would turn
      // the rest of the line around; isolates around a package type.
      {"00010",
       {Padded("EVIL \xE2\x80\xAE" "DESREVER", 32), Padded("EVIL ???DESREVER", 32)},
       {"\xE2\x81\xA6LP\xE2\x81\xA9", "???LP???"}, Same(Padded("@A10 BIDI", 32))},
      // Zero-width space, word joiner, byte-order mark: invisible, so two
      // titles would look the same.
      {"00011",
       {Padded("BLUE\xE2\x80\x8BTRAIN\xE2\x81\xA0\xEF\xBB\xBF", 32),
        Padded("BLUE???TRAIN??????", 32)},
       Same(Padded("@P11", 8)), Same(Padded("@A11 INVISIBLE", 32))},
      // A tag character.
      {"00012", {Padded("TAG\xF3\xA0\x81\x81", 32), Padded("TAG????", 32)},
       Same(Padded("@P12", 8)), Same(Padded("@A12 TAG", 32))},
      // A character cut off by the end of the field, after accents; and one
      // cut in a package type.
      {"00013",
       Aligned("\xC3\x89T\xC3\x89" + std::string(25, ' ') + "\xE6\x97",
               "\xC3\x89T\xC3\x89" + std::string(25, ' ') + "??", 2),
       {"CD     \xE6", "CD     ?"}, Same(Padded("@A13 CUT", 32))},
      // A zero width non-joiner (kept, no column) after a virama.
      {"00014",
       Aligned(Padded("\xE0\xA4\x95\xE0\xA5\x8D\xE2\x80\x8C\xE0\xA4\xB7 ZWNJ", 32),
               Padded("\xE0\xA4\x95\xE0\xA5\x8D\xE2\x80\x8C\xE0\xA4\xB7 ZWNJ", 32), 10),
       Same(Padded("@P14", 8)), Same(Padded("@A14 ZWNJ", 32))},
  };
  return items;
}

// The items in the order a listing by title (or by package type) shows
// them; every title and every package type differs.
std::vector<HostileItem> InOrder(bool by_package) {
  std::vector<HostileItem> items = HostileItems();
  std::sort(items.begin(), items.end(), [by_package](const HostileItem& a, const HostileItem& b) {
    return by_package ? a.package.stored < b.package.stored : a.title.stored < b.title.stored;
  });
  return items;
}

// Screen columns of UTF-8 text by the C library's tables: what a terminal
// that follows them draws.
std::size_t Columns(const std::string& text) {
  locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  locale_t before = uselocale(utf8);
  std::wstring wide(text.size(), L'\0');
  std::size_t n = mbstowcs(wide.data(), text.c_str(), wide.size());
  int columns = n == static_cast<std::size_t>(-1) ? -1 : wcswidth(wide.data(), n);
  uselocale(before);
  freelocale(utf8);
  return static_cast<std::size_t>(columns);
}

// What the table expects lines up: each field as shown takes as many
// columns as it has bytes, so every column of a listing starts where it
// does on a row of plain ASCII.
TEST(StoredFieldsTable, EachShownFieldTakesAColumnForEachStoredByte) {
  for (const HostileItem& item : HostileItems()) {
    for (const Field* f : {&item.title, &item.package, &item.artist})
      EXPECT_EQ(f->stored.size(), Columns(f->shown))
          << "item " << item.number << ": " << Visible(f->shown);
  }
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What a key answer echoes: nothing from a pipe, the key and a line end at
// a terminal.
std::string Echo(bool pty, const std::string& keys) {
  return pty ? keys + "\r\n" : "";
}

std::string Listing(bool pty, bool by_package) {
  std::string out =
      "                               QUICK VIEW\r\n \r\n"
      "MUSIC TITLE                        PACKAGE                ARTIST\r\n \r\n";
  for (const HostileItem& item : InOrder(by_package))
    out += item.title.shown + "   " + item.package.shown + "   " +
           item.artist.shown + "\r\n";
  return out + " \r\nPRESS ENTER TO CONTINUE . . .                            "
               "RECORD COUNT: 000" + std::to_string(HostileItems().size()) + "\r\n" +
         Echo(pty, "");
}

// Types "!" (below every stored title), then steps through all the items
// without changing any.
std::string Review(bool pty, const char* ask_title,
                   const harness::ItemLabels& labels, const char* ask_act) {
  std::string out = std::string(ask_title) + "\r\n" + Echo(pty, "!");
  std::vector<HostileItem> items = InOrder(false);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const HostileItem& item = items[i];
    out += ShownItem(labels, item.title.shown, item.package.shown,
                     item.artist.shown) +
           " \r\n" + ask_act + "\r\n" + Echo(pty, "n") +
           "SEE NEXT RECORD (Y/N)?\r\n" + Echo(pty, i + 1 < items.size() ? "y" : "n");
  }
  return out;
}

// "!", then no to each item's change or delete and yes to the next one,
// and no at the last.
std::string ReviewKeys() {
  std::string keys = "!\r";
  for (std::size_t i = 0; i < HostileItems().size(); ++i)
    keys += i + 1 < HostileItems().size() ? "n\ry\r" : "n\rn\r";
  return keys;
}

struct Showing {
  const char* program;
  bool pty;
  std::string first_prompt;  // at a terminal, typing starts after it
  std::string keys;
  std::string out;
};

void PrintTo(const Showing& s, std::ostream* os) {
  *os << s.program << (s.pty ? " at a terminal" : " in a pipe");
}

std::string ShowingName(const testing::TestParamInfo<Showing>& info) {
  return std::string(info.param.program) + (info.param.pty ? "AtATerminal" : "InAPipe");
}

void MakeHostileCatalogue(const TempDir& dir) {
  ProcessResult r = RunProgram(dir.path(), "TINIT", "");
  ASSERT_EQ(0, r.exit_code) << Escaped(r.err);
  for (const HostileItem& item : HostileItems())
    PlaceItem(dir.File(), item.number, item.title.stored, item.package.stored,
              item.artist.stored);
}

class StoredBytes : public testing::TestWithParam<Showing> {
 protected:
  void SetUp() override { MakeHostileCatalogue(dir_); }

  TempDir dir_;
};

TEST_P(StoredBytes, ShownAsQuestionMarksAndLeftAsTheyAre) {
  const Showing& s = GetParam();
  std::string before = FileBytes(dir_.File());
  std::vector<std::string> rows = Items(dir_.File());
  std::string out;
  if (s.pty) {
    PtyProcess pty;
    PTY_START_OR_SKIP(StartProgramAt(pty, dir_.path(), s.program), pty);
    ASSERT_TRUE(pty.WaitFor(s.first_prompt));
    ASSERT_TRUE(pty.Send(s.keys));
    PtyExit end = pty.Wait();
    EXPECT_TRUE(end.exited && end.code == 0) << "signal " << end.signal;
    out = pty.output();
  } else {
    ProcessResult r = RunProgram(dir_.path(), s.program, s.keys);
    EXPECT_EQ(0, r.exit_code);
    EXPECT_EQ("", Escaped(r.err));
    out = r.out;
  }
  EXPECT_EQ(Visible(s.out), Visible(out));
  EXPECT_EQ(rows, Items(dir_.File()));
  if (std::string(s.program).rfind("TLIST", 0) == 0) {
    EXPECT_TRUE(before == FileBytes(dir_.File())) << "a listing changed the file";
  }
}

std::vector<Showing> Showings() {
  const std::string count = "RECORD COUNT: 000" + std::to_string(HostileItems().size()) + "\r\n";
  std::vector<Showing> all;
  for (bool pty : {false, true}) {
    all.push_back({"TLIST", pty, count, "\r", Listing(pty, false)});
    all.push_back({"TLIST2", pty, count, "\r", Listing(pty, true)});
    all.push_back({"TUNEZCHG", pty, "MODIFY\r\n", ReviewKeys(),
                   Review(pty, "ENTER MUSIC TITLE TO MODIFY", kChangeLabels,
                          "MAKE CHANGES TO THIS RECORD (Y/N)?")});
    all.push_back({"TUNEZDEL", pty, "DELETE.\r\n", ReviewKeys(),
                   Review(pty, "ENTER MUSIC TITLE TO DELETE.", kDeleteLabels,
                          "DELETE THIS RECORD (Y/N)?")});
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(EveryShowingProgram, StoredBytes,
                         testing::ValuesIn(Showings()), ShowingName);

// The listings on a real terminal's screen: after every kind of field, the
// next one starts at the screen column it has on the row of plain ASCII,
// as the emulator itself finds it.
TEST(StoredColumnsOnAScreen, EveryFieldStartsWhereItDoesOnAnAsciiRow) {
  constexpr int kPackageColumn = 32 + 3, kArtistColumn = 32 + 3 + 8 + 3;
  const std::string count = "RECORD COUNT: 000" + std::to_string(HostileItems().size());
  TempDir dir;
  MakeHostileCatalogue(dir);
  for (const char* program : {"TLIST", "TLIST2"}) {
    SCOPED_TRACE(program);
    TmuxScreen screen;
    if (!screen.Start(dir.path(), ProgramPath(program), 100, 40))
      GTEST_SKIP() << screen.error();
    ASSERT_TRUE(screen.WaitFor(count)) << screen.Text();
    ASSERT_EQ(kPackageColumn, screen.ColumnOf("@P04")) << screen.Text();
    ASSERT_EQ(kArtistColumn, screen.ColumnOf("@A04")) << screen.Text();
    for (const HostileItem& item : HostileItems()) {
      // The emulator draws an emoji sequence joined by a zero width joiner
      // as one glyph of two columns, where the C library's tables (which
      // Backspace follows too) give each emoji of it two.
      if (item.title.stored.find("\xE2\x80\x8D") != std::string::npos) continue;
      for (const auto& [field, column] : {std::pair{&item.package, kPackageColumn},
                                          std::pair{&item.artist, kArtistColumn}}) {
        if (field->stored.rfind("@", 0) != 0) continue;
        std::string marker = field->stored.substr(0, 4);
        EXPECT_EQ(column, screen.ColumnOf(marker))
            << "item " << item.number << ", " << marker << "\n" << screen.Text();
      }
    }
  }
}

// C1 controls typed into each field (a CSI among them) are skipped, at a
// terminal and from a pipe; the characters around them are kept.
TEST(TypedC1Controls, AreNeverStored) {
  const std::string keys =
      "a\xC2\x9B" "1mb\xC2\x80\r" "lp\xC2\x85\r" "x\xC2\x9Fy \xC3\xA9\r";
  const std::vector<std::string> rows = {"00000|<0>|<0>|<0>",
                                         "00001|A1MB|LP|XY \xC3\xA9"};
  for (bool pty : {false, true}) {
    SCOPED_TRACE(pty ? "at a terminal" : "from a pipe");
    TempDir dir;
    ASSERT_EQ(0, RunProgram(dir.path(), "TINIT", "").exit_code);
    if (pty) {
      PtyProcess p;
      PTY_START_OR_SKIP(StartProgramAt(p, dir.path(), "TUNEZ"), p);
      ASSERT_TRUE(p.WaitFor("ENTER MUSIC TITLE.\r\n"));
      ASSERT_TRUE(p.Send(keys + "n\r"));
      PtyExit end = p.Wait();
      EXPECT_TRUE(end.exited && end.code == 0);
      EXPECT_EQ(std::string::npos, p.output().find("\xC2\x9B"));
      EXPECT_NE(std::string::npos, p.output().find("a1mb\r\n"));
    } else {
      EXPECT_EQ(0, RunProgram(dir.path(), "TUNEZ", keys + "n\r").exit_code);
    }
    EXPECT_EQ(rows, Items(dir.File()));
  }
}

}  // namespace
