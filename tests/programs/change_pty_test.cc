// TUNEZCHG at a terminal: the one-digit field number, key by key.
#include <gtest/gtest.h>
#include <termios.h>

#include <cstring>
#include <string>
#include <vector>

#include "built_programs.h"
#include "catalogue_rows.h"
#include "pty_harness.h"
#include "run_program.h"
#include "screen_text.h"
#include "temp_dir.h"

using harness::ProgramPath;
using harness::RunProgram;
using harness::ShownItem;

namespace {

std::string ChangeShown(const char* title, const char* package,
                        const char* artist) {
  return ShownItem(harness::kChangeLabels, title, package, artist);
}

const std::string kChangeAskField =
    " \r\n"
    "ENTER THE NUMBER OF THE FIELD\r\n"
    " TO CHANGE (1-3) ZERO QUITS.\r\n";

// Up to the field-number prompt, for the title bad and the answer y.
const std::string kChangeToField =
    "ENTER MUSIC TITLE TO MODIFY\r\n"
    "bad\r\n" +
    ChangeShown("BAD", "LP", "THE SINGER") +
    " \r\n"
    "MAKE CHANGES TO THIS RECORD (Y/N)?\r\n"
    "y\r\n" +
    kChangeAskField;

struct FieldKeys {
  const char* name;
  std::string keys;  // typed at the field-number prompt
  std::string echo;  // everything the terminal gets after that prompt
  std::string row;   // item 00002 after the run
};

class ChangeFieldNumberAtTerminal : public testing::TestWithParam<FieldKeys> {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, RunProgram(dir_.path(), "TINIT", "").exit_code);
    PlaceItem(dir_.File(), "00002", "BAD", "LP", "THE SINGER");
  }

  TempDir dir_;
  PtyProcess p_;
};

TEST_P(ChangeFieldNumberAtTerminal, EchoBellAndEnd) {
  const FieldKeys& k = GetParam();
  PtyOptions options;
  options.cwd = dir_.path();
  PTY_START_OR_SKIP(p_.Start(ProgramPath("TUNEZCHG"), options), p_);
  ASSERT_TRUE(p_.WaitFor("TO MODIFY\r\n")) << Visible(p_.output());
  p_.Send("bad\r");
  ASSERT_TRUE(p_.WaitFor("(Y/N)?\r\n")) << Visible(p_.output());
  p_.Send("y\r");
  ASSERT_TRUE(p_.WaitFor("ZERO QUITS.\r\n")) << Visible(p_.output());
  p_.Send(k.keys);
  PtyExit e = p_.Wait();
  EXPECT_FALSE(e.timed_out) << "the program hung";
  EXPECT_TRUE(e.exited) << "killed by signal " << e.signal;
  EXPECT_EQ(0, e.code);
  EXPECT_EQ(Visible(kChangeToField + k.echo), Visible(p_.output()));

  termios now;
  ASSERT_TRUE(p_.Settings(&now));
  const termios& before = p_.initial_settings();
  EXPECT_TRUE(before.c_iflag == now.c_iflag && before.c_oflag == now.c_oflag &&
              before.c_cflag == now.c_cflag && before.c_lflag == now.c_lflag &&
              std::memcmp(before.c_cc, now.c_cc, sizeof now.c_cc) == 0)
      << "the terminal did not get its own settings back";

  EXPECT_EQ((std::vector<std::string>{"00000|<0>|<0>|<0>", k.row}),
            Items(dir_.File()));
}

INSTANTIATE_TEST_SUITE_P(
    Change, ChangeFieldNumberAtTerminal,
    testing::Values(
        // A letter and a second digit ring the bell and are not echoed;
        // Backspace erases the digit; Enter after a digit ends the line;
        // Enter with no digit echoes nothing and ends the run like 0.
        FieldKeys{"OneDigitThenEnterAlone",
                  "x34\x7f"
                  "3\rnew\r\r",
                  "\a3\a\b \b3\r\n"
                  "ENTER NEW ARTIST NAME.\r\n"
                  "new\r\n" +
                      ChangeShown("BAD", "LP", "NEW") + kChangeAskField,
                  "00002|BAD|LP|NEW"},
        FieldKeys{"ErasedDigitIsNotTaken", "2\x08\r", "2\b \b",
                  "00002|BAD|LP|THE SINGER"},
        FieldKeys{"EnterAloneEchoesNothing", "\r", "",
                  "00002|BAD|LP|THE SINGER"},
        FieldKeys{"ZeroAndEnter", "0\r", "0\r\n", "00002|BAD|LP|THE SINGER"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
