// The programs at a real terminal: what a user sees while typing (echo,
// bell, erase), what is stored, and the terminal given back as it was.
#include <gtest/gtest.h>
#include <termios.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "built_programs.h"
#include "catalogue_rows.h"
#include "escaped.h"
#include "pty_harness.h"
#include "run_program.h"
#include "temp_dir.h"

using harness::Escaped;
using harness::ProcessResult;
using harness::ProgramPath;
using harness::RunProgram;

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
    ProcessResult r = RunProgram(dir_.path(), "TINIT", "");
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

// ---------------------------------------------------------------------------
// Listings whose standard output is no screen: `TLIST > file`,
// `TLIST < /dev/null > file`, `TLIST | cat > file`, from a terminal or with
// none. They end without a key and never change the terminal's settings;
// the output holds exactly the listing, the same bytes however the run was
// started, for no pause echoes a key that nobody typed.

namespace no_screen {

constexpr int kItems = 1000;  // 80 KB of listing, more than a pipe holds

struct Redirection {
  const char* name;
  enum Output { kFile, kPipe } output;
  PtyOptions::Input input;
  const char* input_bytes;  // for Input::kFile
  bool controlling;
};

void PrintTo(const Redirection& r, std::ostream* os) { *os << r.name; }

const Redirection kRedirections[] = {
    {"IntoFile", Redirection::kFile, PtyOptions::Input::kPty, "", true},
    {"NullIntoFile", Redirection::kFile, PtyOptions::Input::kFile, "", true},
    {"NullIntoFileNoTerminal", Redirection::kFile, PtyOptions::Input::kFile,
     "", false},
    {"IntoPipe", Redirection::kPipe, PtyOptions::Input::kPty, "", true},
    {"NullIntoPipe", Redirection::kPipe, PtyOptions::Input::kFile, "", true},
    {"NullIntoPipeNoTerminal", Redirection::kPipe, PtyOptions::Input::kFile,
     "", false},
    // Input is still read, silently: the first pause takes "x" and its CR,
    // the second meets the end of the input.
    {"AnswersIntoFile", Redirection::kFile, PtyOptions::Input::kFile, "x\r",
     true},
};

// The quick view of BULK 1000 on, by hand: its lines and nothing else.
std::string ExpectedListing(int items) {
  auto pause = [](int count) {
    char footer[128];
    std::snprintf(footer, sizeof footer,
                  " \r\nPRESS ENTER TO CONTINUE . . .                       "
                  "     RECORD COUNT: %05d\r\n",
                  count);
    return std::string(footer);
  };
  std::string out =
      "                               QUICK VIEW\r\n \r\n"
      "MUSIC TITLE                        PACKAGE                ARTIST\r\n"
      " \r\n";
  for (int i = 0; i < items; ++i) {
    if (i > 0 && i % 18 == 0) out += pause(i);
    char line[96];
    std::snprintf(line, sizeof line, "%-32s   %-8s   %-32s\r\n",
                  ("BULK " + std::to_string(1000 + i)).c_str(), "LP", "BAND");
    out += line;
  }
  return out + pause(items);
}

class NoScreen : public testing::TestWithParam<
                     std::tuple<const char*, Redirection>> {
 protected:
  void SetUp() override {
    ProcessResult r = RunProgram(dir_.path(), "TINIT", "");
    ASSERT_EQ(0, r.exit_code) << Escaped(r.err);
    const std::string sql =
        "WITH RECURSIVE n(i) AS (SELECT 1000 UNION ALL SELECT i + 1 FROM n "
        "WHERE i < " + std::to_string(1000 + kItems - 1) + ") "
        "INSERT INTO listem SELECT CAST(printf('%05d', i) AS BLOB), "
        "CAST(printf('%-32s', 'BULK ' || i) AS BLOB), "
        "CAST(printf('%-8s', 'LP') AS BLOB), "
        "CAST(printf('%-32s', 'BAND') AS BLOB) FROM n;";
    ExecSql(dir_.File(), sql.c_str());
  }

  // False once the terminal's settings were seen to differ from its own.
  bool SameAsBefore() {
    termios now;
    return p_.Settings(&now) && SameSettings(p_.initial_settings(), now);
  }

  TempDir dir_;
  TempDir out_dir_;
  PtyProcess p_;
};

TEST_P(NoScreen, EndsWithoutAKeyAndLeavesTheTerminalAlone) {
  const auto& [program, r] = GetParam();
  PtyOptions options;
  options.cwd = dir_.path();
  options.controlling = r.controlling;
  options.input = r.input;
  if (r.input == PtyOptions::Input::kFile) {
    options.input_file = out_dir_.File("input");
    WriteFileBytes(options.input_file, r.input_bytes);
  }
  const std::string out_file = out_dir_.File("list.txt");
  options.output_pipe = r.output == Redirection::kPipe;
  if (!options.output_pipe) options.output_file = out_file;
  ASSERT_TRUE(p_.Start(ProgramPath(program), options)) << p_.error();

  std::string listed;
  if (options.output_pipe) {
    // Unread, the pipe fills and the listing waits for its reader.
    ASSERT_TRUE(p_.WaitBlockedWriting(1));
    EXPECT_TRUE(SameAsBefore()) << "the terminal was changed mid-way";
    listed = p_.ReadPipe(std::size_t{1} << 30, 5000);
  } else {
    while (p_.Running()) ASSERT_TRUE(SameAsBefore()) << "changed mid-way";
  }
  PtyExit e = p_.Wait(5000);
  EXPECT_FALSE(e.timed_out) << "the listing waited";
  EXPECT_TRUE(e.exited && e.code == 0) << e.code << " " << e.signal;
  EXPECT_TRUE(SameAsBefore());
  if (!options.output_pipe) listed = ReadFileBytes(out_file);
  EXPECT_EQ(ExpectedListing(kItems), listed);
  EXPECT_EQ("", Visible(p_.output())) << "written to the terminal";
}

INSTANTIATE_TEST_SUITE_P(
    Listing, NoScreen,
    testing::Combine(testing::Values("TLIST", "TLIST2"),
                     testing::ValuesIn(kRedirections)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param)) + "_" +
             std::get<1>(info.param).name;
    });

}  // namespace no_screen

// ---------------------------------------------------------------------------
// Standard output that cannot be written (`PROGRAM > /dev/full`): after the
// terminal has its settings back, one line on the error output, exit code 1,
// and the catalogue as it was. TINIT shows nothing, so it never fails so.

namespace full_output {

class OutputToAFullDevice : public testing::TestWithParam<const char*> {};

TEST_P(OutputToAFullDevice, SaysSoAfterTheRestoreAndEndsWith1) {
  const std::string program = GetParam();
  TempDir dir;
  ASSERT_EQ(0, RunProgram(dir.path(), "TINIT", "").exit_code);
  PlaceItem(dir.File(), "00001", "ABBEY ROAD", "LP", "BEATLES");
  std::string before = ReadFileBytes(dir.File());
  PtyOptions options;
  options.cwd = dir.path();
  options.output_file = "/dev/full";
  PtyProcess pty;
  ASSERT_TRUE(pty.Start(ProgramPath(program.c_str()), options)) << pty.error();
  PtyExit end = pty.Wait(5000);
  ASSERT_FALSE(end.timed_out);
  ASSERT_TRUE(end.exited) << "ended by signal " << end.signal;
  termios after;
  ASSERT_TRUE(pty.Settings(&after));
  EXPECT_TRUE(SameSettings(pty.initial_settings(), after));
  if (program == "TINIT") {
    EXPECT_EQ(0, end.code);
    EXPECT_EQ("", Visible(pty.output()));
    return;
  }
  EXPECT_EQ(1, end.code);
  // The line comes through the terminal's own settings: CR LF.
  EXPECT_EQ(Visible(program + ": standard output: " + std::strerror(ENOSPC) +
                    "\r\n"),
            Visible(pty.output()));
  EXPECT_TRUE(before == ReadFileBytes(dir.File())) << "the catalogue changed";
  EXPECT_EQ("tunez.dat", dir.Listing());
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, OutputToAFullDevice,
                         testing::Values("TINIT", "TUNEZ", "TUNEZCHG",
                                         "TUNEZDEL", "TLIST", "TLIST2"),
                         [](const auto& info) {
                           return std::string(info.param);
                         });

}  // namespace full_output

}  // namespace
