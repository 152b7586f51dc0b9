// The programs at a real terminal: what a user sees while typing (echo,
// bell, erase), what is stored, and the terminal given back as it was.
#include <gtest/gtest.h>
#include <termios.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue_rows.h"
#include "pty_harness.h"
#include "run_program.h"
#include "temp_dir.h"

namespace {

// ---------------------------------------------------------------------------
// Adding (TUNEZ) and listing (TLIST) at a terminal.

namespace add_list {

// The settings a program may change, compared as a whole.
std::string BlankLines(int count) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += " \r\n";
  return lines;
}

class AddListAtTerminal : public testing::Test {
 protected:
  void SetUp() override {
    RunResult r = RunProgram(dir_.path(), "TINIT", "");
    ASSERT_EQ(0, r.exit_code) << Escaped(r.err);
  }

  // Starts `program` on a fresh terminal in the catalogue's directory.
  void Start(const char* program) {
    PtyOptions options;
    options.cwd = dir_.path();
    ASSERT_TRUE(pty_.Start(ProgramPath(program), options)) << pty_.error();
  }

  // While the program waits for a key it has the terminal in raw mode: no
  // system echo, no line editing.
  void ExpectRawMode() {
    ASSERT_TRUE(pty_.WaitSleeping());
    termios now;
    ASSERT_TRUE(pty_.Settings(&now));
    EXPECT_EQ(0u, now.c_lflag & (ECHO | ICANON));
  }

  // The run ended normally and the terminal has its own settings back.
  void ExpectNormalEndAndRestore() {
    PtyExit end = pty_.Wait();
    EXPECT_FALSE(end.timed_out);
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(0, end.code);
    termios after;
    ASSERT_TRUE(pty_.Settings(&after));
    EXPECT_TRUE(SameSettings(pty_.initial_settings(), after));
  }

  TempDir dir_;
  PtyProcess pty_;
};

TEST_F(AddListAtTerminal, TunezEchoesRingsErasesAndStores) {
  Start("TUNEZ");
  ASSERT_TRUE(pty_.WaitFor("ENTER MUSIC TITLE.\r\n"));
  ExpectRawMode();
  pty_.Send("abx\x7F" "c\r");  // 0x7F erases the x
  ASSERT_TRUE(pty_.WaitFor("ENTER PACKSGE TYPE (CD, LP, RECORD, Ect.).\r\n"));
  // The ninth key rings the bell and is dropped; 0x08 erases as well.
  pty_.Send("cassettes\x08!\r");
  ASSERT_TRUE(pty_.WaitFor("ENTER ARTIST NAME.\r\n"));
  pty_.Send("the band\r");
  ASSERT_TRUE(pty_.WaitFor("ADD ANOTHER MUSIC RECORD (Y/N)?\r\n"));
  pty_.Send("yes\r");  // one character fits; e and s ring the bell
  ASSERT_TRUE(pty_.WaitFor("ENTER MUSIC TITLE.\r\n"));
  pty_.Send("\r");  // a blank title ends the run
  ExpectNormalEndAndRestore();
  EXPECT_EQ(Visible("ENTER MUSIC TITLE.\r\n"
                    "abx\b \bc\r\n"
                    "ENTER PACKSGE TYPE (CD, LP, RECORD, Ect.).\r\n"
                    "cassette\a\b \b!\r\n"
                    "ENTER ARTIST NAME.\r\n"
                    "the band\r\n" +
                    BlankLines(26) +
                    "ADD ANOTHER MUSIC RECORD (Y/N)?\r\n"
                    "y\a\a\r\n"
                    " \r\n"
                    "ENTER MUSIC TITLE.\r\n"
                    "\r\n"),
            Visible(pty_.output()));
  std::vector<std::string> expected = {"00000|<0>|<0>|<0>",
                                       "00001|ABC|CASSETT!|THE BAND"};
  EXPECT_EQ(expected, Items(dir_.File()));
}

TEST_F(AddListAtTerminal, TlistPauseEchoesOneKeyAndGoesOnAtEnter) {
  std::string lines;  // 78 bytes each: title 32, 3, package 8, 3, artist 32
  for (int i = 1; i <= 19; ++i) {
    char number[16], title[24];
    std::snprintf(number, sizeof number, "%05d", i);
    std::snprintf(title, sizeof title, "SONG %02d", i);
    PlaceItem(dir_.File(), number, title, "CD", "SINGER");
    lines += std::string(title) + std::string(32 - std::strlen(title), ' ') +
             "   CD      " + "   SINGER" + std::string(26, ' ') + "\r\n";
  }
  const std::string footer =
      " \r\n"
      "PRESS ENTER TO CONTINUE . . .                            RECORD COUNT: ";
  Start("TLIST");
  ASSERT_TRUE(pty_.WaitFor(footer + "00018\r\n"));
  ExpectRawMode();
  pty_.Send("a");
  ASSERT_TRUE(pty_.WaitFor("a"));
  pty_.Send("b");  // past the one-character answer
  ASSERT_TRUE(pty_.WaitFor("\a"));
  pty_.Send("\r");
  ASSERT_TRUE(pty_.WaitFor(footer + "00019\r\n"));
  pty_.Send("\r");
  ExpectNormalEndAndRestore();
  EXPECT_EQ(Visible("                               QUICK VIEW\r\n"
                    " \r\n"
                    "MUSIC TITLE                        PACKAGE"
                    "                ARTIST\r\n"
                    " \r\n" +
                    lines.substr(0, 18 * 80) + footer + "00018\r\n" +
                    "a\a\r\n" + lines.substr(18 * 80) + footer +
                    "00019\r\n"
                    "\r\n"),
            Visible(pty_.output()));
}

}  // namespace add_list

}  // namespace
