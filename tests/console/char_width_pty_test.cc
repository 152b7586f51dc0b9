// Screen widths of typed characters at a real terminal: each character is
// erased with one backspace-space-backspace per column it takes (0, 1 or
// 2) and brought back whole by the Right arrow, whatever the user's
// locale says.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "program_at_pty.h"
#include "pty_harness.h"
#include "run_program.h"
#include "temp_dir.h"

using harness::RunProgram;

namespace {

struct Typed {
  std::string bytes;
  int columns;  // as the terminal draws it
};

struct WidthCase {
  const char* name;
  std::vector<Typed> chars;
};

void PrintTo(const WidthCase& c, std::ostream* os) { *os << c.name; }

std::string Erase(int columns) {
  std::string echo;
  for (int i = 0; i < columns; ++i) echo += "\b \b";
  return echo;
}

// The user's locale, as the programs find it in the environment.
struct Locale {
  const char* name;
  const char* lc_all;  // null: LC_ALL, LC_CTYPE and LANG unset
};
const Locale kLocales[] = {{"unset", nullptr}, {"C", "C"}, {"POSIX", "POSIX"}};

void SetLocale(const Locale& locale) {
  unsetenv("LC_ALL");
  unsetenv("LC_CTYPE");
  unsetenv("LANG");
  if (locale.lc_all != nullptr) setenv("LC_ALL", locale.lc_all, 1);
}

class Widths : public testing::TestWithParam<WidthCase> {};

// Types the characters, erases them all, brings them all back, and ends
// the answer: the echo is exact, and the field holds what was typed.
TEST_P(Widths, EraseAndRestoreMoveByTheColumns) {
  const WidthCase& c = GetParam();
  std::string typed, erase_echo, keys;
  for (const Typed& t : c.chars) typed += t.bytes;
  for (auto t = c.chars.rbegin(); t != c.chars.rend(); ++t) {
    erase_echo += Erase(t->columns);
    keys += "\x7f";
  }
  for (std::size_t i = 0; i < c.chars.size(); ++i) keys += "\x1b[C";
  for (const Locale& locale : kLocales) {
    SCOPED_TRACE(std::string("locale ") + locale.name);
    SetLocale(locale);
    TempDir dir;
    ASSERT_EQ(0, RunProgram(dir.path(), "TINIT", "").exit_code);
    PtyProcess p;
    PTY_START_OR_SKIP(StartProgramAt(p, dir.path(), "TUNEZ"), p);
    ASSERT_TRUE(p.WaitFor("ENTER MUSIC TITLE.\r\n"));
    ASSERT_TRUE(p.Send(typed + keys + "\r\r\rn\r"));
    PtyExit end = p.Wait();
    EXPECT_TRUE(end.exited && end.code == 0);
    std::string expected =
        "ENTER MUSIC TITLE.\r\n" + typed + erase_echo + typed + "\r\n";
    EXPECT_EQ(Visible(expected), Visible(p.output().substr(0, expected.size())));
  }
  unsetenv("LC_ALL");
}

INSTANTIATE_TEST_SUITE_P(
    Characters, Widths,
    testing::Values(
        WidthCase{"Ascii", {{"a", 1}, {"Z", 1}}},
        WidthCase{"LatinWithCombiningAcute", {{"e", 1}, {"\xCC\x81", 0}}},
        WidthCase{"ThaiVowelMark", {{"\xE0\xB8\x81", 1}, {"\xE0\xB8\xB1", 0}}},
        WidthCase{"DevanagariVowelSignAndVirama",
                  {{"\xE0\xA4\x95", 1}, {"\xE0\xA5\x87", 0}, {"\xE0\xA4\x95", 1},
                   {"\xE0\xA5\x8D", 0}}},
        WidthCase{"Cjk", {{"\xE6\x97\xA5", 2}, {"\xE6\x9C\xAC", 2}}},
        WidthCase{"FullwidthLatin", {{"\xEF\xBC\xA1", 2}}},
        WidthCase{"Emoji", {{"\xF0\x9F\x8E\xB5", 2}}},
        WidthCase{"ZeroWidthJoiner",
                  {{"\xF0\x9F\x91\xA9", 2}, {"\xE2\x80\x8D", 0},
                   {"\xF0\x9F\x8E\xA4", 2}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
