// Answer reading through scripted keys: what a key sequence leaves in the
// field and what it echoes, for terminal keys, the digit reader and
// redirected input; and the two field operations.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "answer_editor.h"
#include "console.h"
#include "fields.h"
#include "format_chars.h"
#include "key_decoder.h"
#include "key_source.h"
#include "pty_harness.h"
#include "scripted_keys.h"
#include "stored_text.h"

namespace catalogue {
namespace {

// One part of a script: bytes that arrive at once, a pause (in virtual
// time: a wait shorter than the pause times out), or a signal.
struct Step {
  enum class Kind { kBytes, kPause, kSignal };
  // Not explicit, so a script reads as its text.
  Step(const char* text) : bytes(text) {}
  Step(std::string text) : bytes(std::move(text)) {}
  static Step Pause(int ms) {
    Step step("");
    step.kind = Kind::kPause;
    step.ms = ms;
    return step;
  }
  static Step Signal() {
    Step step("");
    step.kind = Kind::kSignal;
    return step;
  }
  Kind kind = Kind::kBytes;
  std::string bytes;
  int ms = 0;
};

// The steps as the beats of a scripted key source.
std::vector<harness::Beat> Beats(const std::vector<Step>& script) {
  std::vector<harness::Beat> beats;
  for (const Step& step : script) {
    if (step.kind == Step::Kind::kPause)
      beats.push_back({harness::Beat::Kind::kPause, 0, step.ms});
    if (step.kind == Step::Kind::kSignal)
      beats.push_back({harness::Beat::Kind::kSignal, 0, 0});
    for (const harness::Beat& beat : harness::BytesScript(step.bytes))
      beats.push_back(beat);
  }
  return beats;
}

struct Answer {
  std::string field;  // the whole field; it starts as dots
  std::string echo;
  AnswerEnd end = AnswerEnd::kKey;
};

struct Case {
  std::string name;
  std::vector<Step> script;
  std::vector<Answer> answers;  // read one after the other
  std::size_t width = 8;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

enum class Reader { kTerminal, kDigit, kRedirected, kRedirectedDigit };

// Reads the answers of `c` one after another from one decoder, as the
// console does, and checks each.
void Check(const Case& c, Reader reader) {
  bool redirected = reader == Reader::kRedirected || reader == Reader::kRedirectedDigit;
  bool digits = reader == Reader::kDigit || reader == Reader::kRedirectedDigit;
  harness::ScriptedKeys source(Beats(c.script));
  KeyDecoder keys(source, redirected ? KeyDecoder::Mode::kRedirected
                                     : KeyDecoder::Mode::kTerminal);
  for (std::size_t i = 0; i < c.answers.size(); ++i) {
    SCOPED_TRACE("answer " + std::to_string(i + 1));
    std::string field(c.width, '.');
    harness::StringEcho echo;
    AnswerEditor editor(c.width, digits, redirected);
    AnswerEnd end = EditAnswer(keys, editor, echo);
    editor.StoreInto(field.data());
    EXPECT_EQ(Visible(c.answers[i].field), Visible(field));
    EXPECT_EQ(Visible(c.answers[i].echo), Visible(echo.text));
    EXPECT_EQ(c.answers[i].end, end);
  }
}

std::string CaseName(const testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

// A key that gives no character ends the answer without a line end, and no
// byte of it is stored here or in the next answer.
Case OtherKey(const char* name, const char* sequence) {
  return {name, {"A", sequence, "B\r"}, {{"A.......", "A"}, {"B.......", "B\r\n"}}};
}

class TerminalKeys : public testing::TestWithParam<Case> {};
TEST_P(TerminalKeys, FieldAndEcho) { Check(GetParam(), Reader::kTerminal); }

INSTANTIATE_TEST_SUITE_P(
    Editing, TerminalKeys,
    testing::Values(
        Case{"TypedThenEnter", {"AB\r"}, {{"AB......", "AB\r\n"}}},
        Case{"PastWidthBellsAndFullDoesNotEnd", {"ABC", "D\r"}, {{"AB", "AB\a\a\r\n"}}, 2},
        Case{"BothBackspacesEraseOne", {"ABC\x7f\x08", "D\r"},
             {{"AD......", "ABC\b \b\b \bD\r\n"}}},
        Case{"EraseWithNothingHeld", {"\x7f\x1b[D\r"}, {{"........", "\r\n"}}},
        Case{"LeftErasesRightRestoresInOrder",
             {"ABC\x1b[D\x1bOD\x1bOC\x1b[C\r"},
             {{"ABC.....", "ABC\b \b\b \bBC\r\n"}}},
        Case{"RightWithNothingErased", {"A\x1b[C\r"}, {{"A.......", "A\r\n"}}},
        Case{"TypingForgetsTheErased", {"AB\x7fX\x1b[C\r"},
             {{"AX......", "AB\b \bX\r\n"}}},
        Case{"RefusedKeyKeepsTheErased", {"AB\x7f\xc3\xa9\x1b[C\r"},
             {{"AB", "AB\b \b\aB\r\n"}}, 2},
        Case{"OnlyWhatIsHeldIsStored", {"ABC\x7f\x7f\r"}, {{"A.......", "ABC\b \b\b \b\r\n"}}},
        Case{"EnterAloneLeavesTheField", {"\r"}, {{"........", "\r\n"}}},
        Case{"KeypadEnterAndCtrlJ", {"A\x1bOM", "B\n"},
             {{"A.......", "A\r\n"}, {"B.......", "B\r\n"}}},
        Case{"TabEndsWithoutLineEnd", {"AB\tC\r"},
             {{"AB......", "AB"}, {"C.......", "C\r\n"}}},
        Case{"EscAfterSilence", {"AB\x1b", Step::Pause(60), "C\r"},
             {{"AB......", "AB"}, {"C.......", "C\r\n"}}},
        Case{"EscThenLateBracketIsText", {"\x1b", Step::Pause(300), "[D\r"},
             {{"........", ""}, {"[D......", "[D\r\n"}}},
        Case{"SequenceWaitsPastEscTime", {"A\x1b[", Step::Pause(300), "D\r"},
             {{"........", "A\b \b\r\n"}}},
        Case{"SignalDoesNotTearSequence", {"A\x1b", Step::Signal(), "[D\r"},
             {{"........", "A\b \b\r\n"}}},
        Case{"SignalRestartsEscWait",
             {"A\x1b", Step::Pause(40), Step::Signal(), Step::Pause(40), "[D\r"},
             {{"........", "A\b \b\r\n"}}},
        OtherKey("F5", "\x1b[15~"), OtherKey("ConsoleF1", "\x1b[[A"),
        OtherKey("Ss3F1", "\x1bOP"), OtherKey("Delete", "\x1b[3~"),
        OtherKey("ShiftHome", "\x1b[1;2H"), OtherKey("RxvtShiftHome", "\x1b[7$"),
        OtherKey("CtrlLeft", "\x1b[1;5D"), OtherKey("AltX", "\x1bx"),
        OtherKey("OverlongCsi",
                 "\x1b[1111111111111111111111111111111111111111;5D"),
        OtherKey("OverlongSs3",
                 "\x1bO1111111111111111111111111111111111111111P"),
        OtherKey("AltCharacter", "\x1b\xc3\xa9"),
        Case{"SecondEscBeginsNextKey", {"A\x1b\x1bOMB\r"},
             {{"A.......", "A"}, {"........", "\r\n"}, {"B.......", "B\r\n"}}},
        Case{"ControlByteCutsSequence", {"A\x1b[1\r"},
             {{"A.......", "A"}, {"........", "\r\n"}}},
        Case{"PasteMarkersDropped", {"\x1b[200~AB\x1b[201~C\r"},
             {{"ABC.....", "ABC\r\n"}}},
        Case{"OtherControlBytesIgnored", {"A\x01\x02\x1a\x13\x16\x0f", "B\r"},
             {{"AB......", "AB\r\n"}}},
        Case{"TwoByteCharacterErasedWhole", {"\xc3\xa9\x7f\xc3\xa9\r"},
             {{"\xc3\xa9......", "\xc3\xa9\b \b\xc3\xa9\r\n"}}},
        Case{"WideCharacterErasedInTwoColumns", {"\xe6\x97\xa5\x7f\r"},
             {{"........", "\xe6\x97\xa5\b \b\b \b\r\n"}}},
        Case{"CharacterThatFitsExactly", {"A\xe6\x97\xa5\r"}, {{"A\xe6\x97\xa5", "A\xe6\x97\xa5\r\n"}}, 4},
        Case{"CharacterThatDoesNotFitIsRefused", {"AB\xe6\x97\xa5\r"},
             {{"AB..", "AB\a\r\n"}}, 4},
        Case{"StrayLeadKeepsNextKey", {"\xe9", "A\r"}, {{"A.......", "A\r\n"}}},
        Case{"C1CsiIsNoSequence", {"\x9b", "D\r"}, {{"D.......", "D\r\n"}}},
        // U+0080-U+009F are whole characters but controls: never held.
        Case{"C1ControlsSkipped", {"A\xc2\x9b" "1m\xc2\x85\xc2\x9f\xc2\xa0\r"},
             {{"A1m\xc2\xa0...", "A1m\xc2\xa0\r\n"}}},
        Case{"BrokenCharacterKeepsTheBreakingByte", {"\xe6\x97" "A\xe6\xc3\xa9\r"},
             {{"A\xc3\xa9.....", "A\xc3\xa9\r\n"}}},
        Case{"StrayContinuationsDropped", {"\x80\xbf", "A\r"}, {{"A.......", "A\r\n"}}},
        Case{"GoneTerminalEndsTheAnswer", {"AB"}, {{"AB......", "AB", AnswerEnd::kInputEnd}}}),
    CaseName);

class DigitKeys : public testing::TestWithParam<Case> {};
TEST_P(DigitKeys, FieldAndEcho) { Check(GetParam(), Reader::kDigit); }

INSTANTIATE_TEST_SUITE_P(
    Digit, DigitKeys,
    testing::Values(
        Case{"DigitThenEnter", {"7\r"}, {{"7", "7\r\n"}}, 1},
        Case{"OthersAndSecondDigitBell", {"a7 8\xc3\xa9\r"}, {{"7", "\a7\a\a\a\r\n"}}, 1},
        Case{"EnterWithNoDigitEchoesNothing", {"\r"}, {{".", ""}}, 1},
        Case{"DigitKeptHoweverItEnds", {"5\t"}, {{"5", "5"}}, 1},
        Case{"ErasedDigitThenEnter", {"5\x7f\r"}, {{".", "5\b \b"}}, 1}),
    CaseName);

class RedirectedBytes : public testing::TestWithParam<Case> {};
TEST_P(RedirectedBytes, Field) { Check(GetParam(), Reader::kRedirected); }

INSTANTIATE_TEST_SUITE_P(
    Redirected, RedirectedBytes,
    testing::Values(
        Case{"CrTabAndEscEnd", {"AB\rC\tD\x1b", "E\r"},
             {{"AB..", ""}, {"C...", ""}, {"D...", ""}, {"E...", ""}}, 4},
        Case{"DelAndControlBytesSkipped", {"AB\x7f\x01\x08", "C\r"}, {{"ABC.", ""}}, 4},
        // CR, LF and CR LF are one end each; a CR's LF in the next read, or
        // read by the next answer, still belongs to it. A LF after anything
        // but a CR is an end of its own: a blank line is Enter alone.
        Case{"LineEndsOneEach", {"A\nB\rC\r\nD\r", "\nE\n\nF\r\r\nG\r\x7f\n"},
             {{"A...", ""}, {"B...", ""}, {"C...", ""}, {"D...", ""}, {"E...", ""},
              {"....", ""}, {"F...", ""}, {"....", ""}, {"G...", ""}, {"....", ""},
              {"....", "", AnswerEnd::kInputEnd}}, 4},
        Case{"C1ControlsSkipped", {"A\xc2\x9b" "1m\xc2\x80\xc2\x9f\xc2", "\xa0\r"},
             {{"A1m\xc2\xa0...", ""}}, 8},
        Case{"ExtraBytesDroppedSilently", {"ABCDEF\rG\r"}, {{"ABCD", ""}, {"G...", ""}}, 4},
        Case{"CharacterWholeOrDropped", {"AB\xe6\x97\xa5", "C\rA\xe6\x97\xa5\r"},
             {{"ABC.", ""}, {"A\xe6\x97\xa5", ""}}, 4},
        Case{"InvalidBytesDropped", {"\xe9", "A\x9b", "B\r"}, {{"AB..", ""}}, 4},
        Case{"EscStartsNoSequence", {"\x1b[D\r"}, {{"....", ""}, {"[D..", ""}}, 4},
        Case{"CtrlZEndsTheInput", {"AB\x1a", "CD\r"},
             {{"AB..", "", AnswerEnd::kInputEnd}, {"....", "", AnswerEnd::kInputEnd}}, 4},
        Case{"EndOfInputKeepsWhatIsHeld", {"AB\rCD"},
             {{"AB..", ""}, {"CD..", "", AnswerEnd::kInputEnd},
              {"....", "", AnswerEnd::kInputEnd}}, 4}),
    CaseName);

class RedirectedDigit : public testing::TestWithParam<Case> {};
TEST_P(RedirectedDigit, Field) { Check(GetParam(), Reader::kRedirectedDigit); }

INSTANTIATE_TEST_SUITE_P(
    Redirected, RedirectedDigit,
    testing::Values(
        Case{"FirstDigitKept", {"a7 8\r"}, {{"7", ""}}, 1},
        Case{"EnterAlone", {"\r"}, {{".", ""}}, 1},
        Case{"DigitKeptAtEndOfInput", {"x9"}, {{"9", "", AnswerEnd::kInputEnd}}, 1}),
    CaseName);

TEST(FieldOperations, UpperCaseAndAddDigit) {
  struct Upper {
    std::string in, out;
  } uppers[] = {
      {"abc xyz", "ABC XYZ"}, {"`az{@AZ[", "`AZ{@AZ["}, {"\xc3\xa9", "\xc3\xa9"}};
  for (const Upper& u : uppers) {
    std::string field = u.in;
    UpperCase(field.data(), field.size());
    EXPECT_EQ(Visible(u.out), Visible(field)) << u.in;
  }
  struct Add {
    std::string in;
    int literal;
    std::string out;
  } adds[] = {{"00000", 1, "00001"}, {"00009", 1, "00010"}, {"99", 1, "00"},
              {"12", 9, "21"},       {"5", 0, "5"},         {"0999", 3, "1002"}};
  for (const Add& a : adds) {
    std::string digits = a.in;
    AddDigit(digits.data(), digits.size(), a.literal);
    EXPECT_EQ(a.out, digits) << a.in << " + " << a.literal;
  }
}

// Stored bytes made fit for the screen: printable characters as they are
// (the C library's view under C.UTF-8) but format characters, every other
// byte one '?'; and the screen columns of the copy.
TEST(ShowableBytes, EachByteOfNoPrintableCharacterIsAQuestionMark) {
  struct Shown {
    std::string stored, shown;
    std::size_t columns;
  } cases[] = {
      {"AB z~", "AB z~", 5},
      {std::string("\x00\x1b[2J\x07\x7f", 7), "??[2J??", 7},
      {"\xc2\x80\xc2\x9b\xc2\x9f", "??????", 6},        // C1 controls
      {"\x80\x9b\xff\xc0\xaf", "?????", 5},              // no UTF-8 at all
      {"\xe6\x97" "x\xc3", "??x?", 4},                     // cut characters
      {"\xed\xa0\x80\xf4\x90\x80\x80", "???????", 7},    // surrogate, past U+10FFFF
      {"\xef\xbf\xbe\xcd\xb8", "?????", 5},               // noncharacter, unassigned
      // No-break space, e acute, CJK (2 columns), U+FFFD, an emoji (2),
      // private use.
      {"\xc2\xa0\xc3\xa9\xe6\x97\xa5\xef\xbf\xbd\xf0\x9f\x8e\xb5\xee\x80\x80",
       "\xc2\xa0\xc3\xa9\xe6\x97\xa5\xef\xbf\xbd\xf0\x9f\x8e\xb5\xee\x80\x80", 8},
      // A combining acute and a Thai vowel mark take no column.
      {"E\xcc\x81\xe0\xb8\x81\xe0\xb8\xb1", "E\xcc\x81\xe0\xb8\x81\xe0\xb8\xb1", 2},
      // Format characters: right-to-left override, left-to-right and
      // pop-directional isolates, zero-width space, word joiner, byte-order
      // mark, a tag character, soft hyphen, interlinear annotation anchor,
      // Arabic number sign.
      {"A\xe2\x80\xae" "B\xe2\x81\xa6" "C\xe2\x81\xa9", "A???B???C???", 12},
      {"\xe2\x80\x8b\xe2\x81\xa0\xef\xbb\xbf", "?????????", 9},
      {"\xf3\xa0\x81\x81\xc2\xad\xef\xbf\xb9\xd8\x80", "???????????", 11},
      // ...but the zero width joiner and non-joiner are kept (no column).
      {"\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x8e\xa4", "\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x8e\xa4", 4},
      {"\xd9\x85\xe2\x80\x8c\xd9\x86", "\xd9\x85\xe2\x80\x8c\xd9\x86", 2},
  };
  for (const Shown& s : cases) {
    std::string out(s.stored.size(), '.');
    ShownBytes shown = ShowableBytes(s.stored.data(), s.stored.size(), out.data(), out.size());
    EXPECT_EQ(s.stored.size(), shown.bytes) << Visible(s.stored);
    EXPECT_EQ(s.columns, shown.columns) << Visible(s.stored);
    EXPECT_EQ(Visible(s.shown), Visible(out)) << Visible(s.stored);
  }
}

TEST(ShowableBytes, StopsBeforeACharacterPastTheRoom) {
  const std::string stored = "A\xe6\x97\xa5\x01";
  char out[8];
  struct Stop {
    std::size_t room, bytes, columns;
  } stops[] = {{3, 1, 1}, {4, 4, 3}, {8, 5, 4}};
  for (const Stop& stop : stops) {
    ShownBytes shown = ShowableBytes(stored.data(), stored.size(), out, stop.room);
    EXPECT_EQ(stop.bytes, shown.bytes) << "room " << stop.room;
    EXPECT_EQ(stop.columns, shown.columns) << "room " << stop.room;
  }
  EXPECT_EQ("A\xe6\x97\xa5?", std::string(out, 5));
}

// The generated table of format characters, at the edges of its runs and
// of the version it follows.
TEST(CharFormat, FollowsTheUnicodeFormatCategory) {
  struct Char {
    char32_t c;
    bool format;
  } chars[] = {
      {U'A', false},     {0xAC, false},    {0xAD, true},     {0xAE, false},
      {0x05FF, false},   {0x0600, true},   {0x0605, true},   {0x0606, false},
      {0x200A, false},   {0x200B, true},   {0x200C, true},   {0x200D, true},
      {0x200F, true},    {0x2010, false},  {0x202A, true},   {0x202E, true},
      {0x2060, true},    {0x2065, false},  {0x2066, true},   {0x206F, true},
      {0xFEFF, true},    {0xFFF8, false},  {0xFFFB, true},   {0x13438, true},
      {0x13439, false},  // a format character only from Unicode 15 on
      {0xE0001, true},   {0xE0020, true},  {0xE007F, true},  {0xE0080, false},
      {0x10FFFF, false},
  };
  for (const Char& c : chars)
    EXPECT_EQ(c.format, CharFormat(c.c)) << std::hex << "U+" << static_cast<unsigned>(c.c);
  EXPECT_TRUE(ShownAsText(0x200C));
  EXPECT_TRUE(ShownAsText(0x200D));
  EXPECT_FALSE(ShownAsText(0x200B));
}

// The run is found eight bytes at a time: a byte that ends it is found at
// every place, in fields of every width a program shows.
TEST(PrintableAsciiRun, EndsAtTheFirstByteThatIsNotPrintableAscii) {
  const unsigned char enders[] = {0x00, 0x1F, 0x7F, 0x80, 0xC2, 0xFF};
  for (std::size_t len = 0; len <= 80; ++len) {
    std::string plain(len, ' ');
    for (std::size_t i = 0; i < len; ++i) plain[i] = static_cast<char>(0x20 + (i * 7) % 95);
    auto run = [](const std::string& t) {
      return PrintableAsciiRun(reinterpret_cast<const unsigned char*>(t.data()), t.size());
    };
    ASSERT_EQ(len, run(plain));
    for (std::size_t at = 0; at < len; ++at) {
      for (unsigned char ender : enders) {
        std::string field = plain;
        field[at] = static_cast<char>(ender);
        ASSERT_EQ(at, run(field)) << "width " << len << ", byte " << int(ender) << " at " << at;
      }
    }
  }
}

}  // namespace
}  // namespace catalogue
