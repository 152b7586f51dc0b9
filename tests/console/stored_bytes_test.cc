// What the programs write of a catalogue that someone else filled: every
// byte that is no part of a printable UTF-8 character reaches the screen as
// '?', one for each byte, in a pipe and at a terminal, and the file is left
// as it was. And what a user types: C1 controls are never stored.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "catalogue_rows.h"
#include "escaped.h"
#include "program_at_pty.h"
#include "pty_harness.h"
#include "run_program.h"
#include "screen_text.h"
#include "temp_dir.h"

using harness::Escaped;
using harness::kChangeLabels;
using harness::kDeleteLabels;
using harness::Padded;
using harness::ProcessResult;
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

const std::vector<HostileItem>& Items3() {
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
       {Padded("CAF\xC3\x89 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xB5 \xEF\xBF\xBD", 32),
        Padded("CAF\xC3\x89 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xB5 \xEF\xBF\xBD", 32)},
       {Padded("\xEF\xBC\xAC\xEF\xBC\xB0", 8), Padded("\xEF\xBC\xAC\xEF\xBC\xB0", 8)},
       {Padded("ZOE\xCC\x88 \xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x8E\xA4 \xE0\xB8\x81\xE0\xB8\xB1", 32),
        Padded("ZOE\xCC\x88 \xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x8E\xA4 \xE0\xB8\x81\xE0\xB8\xB1", 32)}},
  };
  return items;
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

std::string Listing(bool pty) {
  std::string out =
      "                               QUICK VIEW\r\n \r\n"
      "MUSIC TITLE                        PACKAGE                ARTIST\r\n \r\n";
  // Title order and package order are the same for these items.
  for (const HostileItem& item : Items3())
    out += item.title.shown + "   " + item.package.shown + "   " +
           item.artist.shown + "\r\n";
  return out + " \r\nPRESS ENTER TO CONTINUE . . .                            "
               "RECORD COUNT: 00003\r\n" + Echo(pty, "");
}

// Types "!" (below every stored title), then steps through all three items
// without changing any.
std::string Review(bool pty, const char* ask_title,
                   const harness::ItemLabels& labels, const char* ask_act) {
  std::string out = std::string(ask_title) + "\r\n" + Echo(pty, "!");
  for (std::size_t i = 0; i < Items3().size(); ++i) {
    const HostileItem& item = Items3()[i];
    out += ShownItem(labels, item.title.shown, item.package.shown,
                              item.artist.shown) +
           " \r\n" + ask_act + "\r\n" + Echo(pty, "n") +
           "SEE NEXT RECORD (Y/N)?\r\n" + Echo(pty, i + 1 < 3 ? "y" : "n");
  }
  return out;
}

const char kReviewKeys[] = "!\rn\ry\rn\ry\rn\rn\r";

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

class StoredBytes : public testing::TestWithParam<Showing> {
 protected:
  void SetUp() override {
    ProcessResult r = RunProgram(dir_.path(), "TINIT", "");
    ASSERT_EQ(0, r.exit_code) << Escaped(r.err);
    for (const HostileItem& item : Items3())
      PlaceItem(dir_.File(), item.number, item.title.stored,
                item.package.stored, item.artist.stored);
  }

  TempDir dir_;
};

TEST_P(StoredBytes, ShownAsQuestionMarksAndLeftAsTheyAre) {
  const Showing& s = GetParam();
  std::string before = FileBytes(dir_.File());
  std::vector<std::string> rows = Items(dir_.File());
  std::string out;
  if (s.pty) {
    PtyProcess pty;
    if (!StartProgramAt(pty, dir_.path(), s.program))
      GTEST_SKIP() << "no pseudo-terminal: " << pty.error();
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
  std::vector<Showing> all;
  for (bool pty : {false, true}) {
    all.push_back({"TLIST", pty, "RECORD COUNT: 00003\r\n", "\r", Listing(pty)});
    all.push_back({"TLIST2", pty, "RECORD COUNT: 00003\r\n", "\r", Listing(pty)});
    all.push_back({"TUNEZCHG", pty, "MODIFY\r\n", kReviewKeys,
                   Review(pty, "ENTER MUSIC TITLE TO MODIFY", kChangeLabels,
                          "MAKE CHANGES TO THIS RECORD (Y/N)?")});
    all.push_back({"TUNEZDEL", pty, "DELETE.\r\n", kReviewKeys,
                   Review(pty, "ENTER MUSIC TITLE TO DELETE.", kDeleteLabels,
                          "DELETE THIS RECORD (Y/N)?")});
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(EveryShowingProgram, StoredBytes,
                         testing::ValuesIn(Showings()), ShowingName);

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
      if (!StartProgramAt(p, dir.path(), "TUNEZ"))
        GTEST_SKIP() << "no pseudo-terminal: " << p.error();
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
