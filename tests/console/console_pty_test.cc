// The console on a real (pseudo-)terminal, through the probe program: the
// exact bytes the terminal gets, the terminal's settings after every way a
// run ends, signals, job control and redirected input.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <ostream>
#include <string>

#include "pty_harness.h"
#include "report_text.h"

using harness::Report;

namespace {

// The console's mode for keys is on: no line editing, no kernel echo.
bool KeyMode(const termios& t) { return (t.c_lflag & (ICANON | ECHO)) == 0; }

class Probe : public testing::Test {
 protected:
  void TearDown() override {
    if (!input_file_.empty()) unlink(input_file_.c_str());
  }

  // Starts the probe with `steps`; false (the test then skips) when this
  // machine gives no pseudo-terminal.
  bool Start(const std::string& steps, PtyOptions options = {}) {
    options.args = {steps};
    return p_.Start(CONSOLE_PROBE, options);
  }

  // A file holding `bytes`, for standard input.
  std::string InputFile(const std::string& bytes) {
    char name[] = "/tmp/console_input_XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) {
      EXPECT_EQ(static_cast<ssize_t>(bytes.size()), write(fd, bytes.data(), bytes.size()));
      close(fd);
    }
    input_file_ = name;
    return input_file_;
  }

  void ExpectExit(int code) {
    PtyExit e = p_.Wait();
    EXPECT_FALSE(e.timed_out) << "the probe hung";
    EXPECT_TRUE(e.exited) << "killed by signal " << e.signal;
    EXPECT_EQ(code, e.code);
  }

  // Ended by `sig` itself, as a shell sees it (128 + sig).
  void ExpectDeath(int sig) {
    PtyExit e = p_.Wait();
    EXPECT_FALSE(e.timed_out) << "the probe hung";
    EXPECT_FALSE(e.exited) << "exited with " << e.code;
    EXPECT_EQ(sig, e.signal) << strsignal(e.signal);
  }

  void ExpectRestored() {
    termios now;
    ASSERT_TRUE(p_.Settings(&now));
    EXPECT_TRUE(SameSettings(p_.initial_settings(), now))
        << "the terminal did not get its own settings back";
  }

  void ExpectOutput(const std::string& expected) {
    EXPECT_EQ(Visible(expected), Visible(p_.output()));
  }

  PtyProcess p_;
  std::string input_file_;
};

#define START_OR_SKIP(...) PTY_START_OR_SKIP(Start(__VA_ARGS__), p_)

struct Typing {
  const char* name;
  const char* steps;
  std::string keys;      // typed at once right after the first prompt
  std::string expected;  // everything the terminal gets
};

void PrintTo(const Typing& t, std::ostream* os) { *os << t.name; }

class TypedKeys : public Probe, public testing::WithParamInterface<Typing> {};

TEST_P(TypedKeys, ExactBytes) {
  const Typing& t = GetParam();
  START_OR_SKIP(t.steps);
  ASSERT_TRUE(p_.WaitFor(">"));
  p_.Send(t.keys);
  ExpectExit(0);
  ExpectOutput(t.expected);
  ExpectRestored();
}

INSTANTIATE_TEST_SUITE_P(
    Probe, TypedKeys,
    testing::Values(
        Typing{"EchoAndErase", "8", "AB\x7f\x08X\r",
               "A8>AB\b \b\b \bX\r\n[X.......]\r\nEND\r\n"},
        Typing{"BellPastWidth", "1", "ab\r", "A1>a\a\r\n[a]\r\nEND\r\n"},
        Typing{"Arrows", "8", "ABC\x1b[D\x1b[D\x1b[C\r",
               "A8>ABC\b \b\b \bB\r\n[AB......]\r\nEND\r\n"},
        Typing{"TypedAheadAllKept", "32,8,1,d", "TITLE\rPKG\rY\r7\r",
               "A32>TITLE\r\n[TITLE...........................]\r\n"
               "A8>PKG\r\n[PKG.....]\r\nA1>Y\r\n[Y]\r\nD>7\r\n[7]\r\nEND\r\n"},
        Typing{"CtrlSVAndODoNothing", "8", "\x13" "A\x16\x0f" "B\r",
               "A8>AB\r\n[AB......]\r\nEND\r\n"},
        Typing{"FunctionKeyEndsWithoutLineEnd", "8,8", "A\x1b[15~B\r",
               "A8>A[A.......]\r\nA8>B\r\n[B.......]\r\nEND\r\n"},
        Typing{"Utf8", "8", "\xc3\xa9\xe6\x97\xa5\x7f\r",
               "A8>\xc3\xa9\xe6\x97\xa5\b \b\b \b\r\n[\\xC3\\xA9......]\r\nEND\r\n"},
        Typing{"Digit", "d,d", "x5\r\r", "D>\a5\r\n[5]\r\nD>[.]\r\nEND\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The report of a file failure comes after the terminal has its own
// settings back, and still reaches it with plain CR LF line ends.
TEST_F(Probe, FatalReportAfterRestoreWithSingleCarriageReturns) {
  START_OR_SKIP("8,fatal");
  ASSERT_TRUE(p_.WaitFor("A8>"));
  p_.Send("AB\r");
  ExpectExit(99);
  ExpectOutput("A8>AB\r\n[AB......]\r\n" + Report("30", "PROBE", "0042"));
  ExpectRestored();
}

// Taking the terminal keeps what was typed before (no flush of input).
TEST_F(Probe, KeysTypedBeforeTheStartAreKept) {
  PtyOptions options;
  options.typed_ahead = "AB\r";
  if (!Start("8", options)) {
    ASSERT_EQ(std::string::npos, p_.error().find("typed ahead")) << p_.error();
    PTY_START_OR_SKIP(false, p_);
  }
  ExpectExit(0);
  // The kernel echoes the keys (its mode then), and turns CR into LF.
  ExpectOutput("AB\r\nA8>AB\r\n[AB......]\r\nEND\r\n");
}

TEST_F(Probe, EscAloneEndsTheAnswer) {
  START_OR_SKIP("8,8");
  ASSERT_TRUE(p_.WaitFor("A8>"));
  p_.Send("AB\x1b");
  ASSERT_TRUE(p_.WaitFor("]\r\nA8>"));  // no timing here: the probe decides
  p_.Send("C\r");
  ExpectExit(0);
  ExpectOutput("A8>AB[AB......]\r\nA8>C\r\n[C.......]\r\nEND\r\n");
}

// The signal comes while the probe waits for the byte after ESC, and the
// rest comes only once the probe has taken the signal, so the wait really
// was cut short by it.
TEST_F(Probe, SignalBetweenEscAndRestStillGivesLeft) {
  START_OR_SKIP("8");
  ASSERT_TRUE(p_.WaitFor("A8>"));
  p_.Send("AB\x1b");
  if (!p_.WaitTimedPoll())
    GTEST_SKIP() << "could not see the probe waiting for the byte after ESC";
  p_.Signal(SIGCONT);
  ASSERT_TRUE(p_.WaitSignalTaken(SIGCONT));
  p_.WaitTimedPoll(2000);  // waiting again, unless the signal tore the key
  p_.Send("[D\r");
  ExpectExit(0);
  ExpectOutput("A8>AB\b \b\r\n[A.......]\r\nEND\r\n");
}

struct Ending {
  const char* name;
  const char* keys;  // typed mid-answer, or
  int signal;        // sent mid-answer
  int death;         // the signal the run ends by
};

void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

class SignalEnds : public Probe, public testing::WithParamInterface<Ending> {};

TEST_P(SignalEnds, ExitCodeAndRestoredTerminal) {
  const Ending& e = GetParam();
  START_OR_SKIP("8");
  ASSERT_TRUE(p_.WaitFor("A8>"));
  p_.Send("AB");
  ASSERT_TRUE(p_.WaitFor("AB"));
  if (e.signal != 0) {
    p_.Signal(e.signal);
  } else {
    p_.Send(e.keys);
  }
  ExpectDeath(e.death);
  ExpectRestored();
  EXPECT_EQ(std::string::npos, p_.output().find('['))
      << "the answer was taken: " << Visible(p_.output());
}

INSTANTIATE_TEST_SUITE_P(
    Probe, SignalEnds,
    testing::Values(Ending{"CtrlC", "\x03", 0, SIGINT},
                    Ending{"CtrlVDoesNotQuoteCtrlC", "\x16\x03", 0, SIGINT},
                    Ending{"CtrlBackslash", "\x1c", 0, SIGQUIT},
                    Ending{"Sigint", "", SIGINT, SIGINT},
                    Ending{"Sigterm", "", SIGTERM, SIGTERM},
                    Ending{"Sighup", "", SIGHUP, SIGHUP},
                    Ending{"Sigquit", "", SIGQUIT, SIGQUIT}),
    [](const auto& info) { return std::string(info.param.name); });

// Ctrl-C typed while a key that a wait has seen is still to be read: the
// terminal driver drops that key and sends SIGINT, and the read then has
// nothing to return. The signal must end the run all the same, not leave
// it blocked in that read for ever.
TEST_F(Probe, CtrlCJustBeforeTheReadOfAKeyIsNotLost) {
  // A sanitizer's runtime wants to come first; the shim may come before.
  const char* asan = getenv("ASAN_OPTIONS");
  const std::string asan_options = asan != nullptr ? asan : "";
  setenv("LD_PRELOAD", SLOW_KEY_READ, 1);
  setenv("ASAN_OPTIONS", (asan_options + ":verify_asan_link_order=0").c_str(),
         1);
  bool started = Start("8");
  unsetenv("LD_PRELOAD");
  if (asan != nullptr) {
    setenv("ASAN_OPTIONS", asan_options.c_str(), 1);
  } else {
    unsetenv("ASAN_OPTIONS");
  }
  PTY_START_OR_SKIP(started, p_);
  ASSERT_TRUE(p_.WaitFor("A8>"));
  timespec settle = {0, 400000000};  // past the first slow read
  nanosleep(&settle, nullptr);
  p_.Send("a");
  timespec inside = {0, 100000000};  // well inside the next 300 ms
  nanosleep(&inside, nullptr);
  p_.Send("\x03");
  ExpectDeath(SIGINT);
  ExpectRestored();
}

// Whoever starts the run may leave signals blocked; once the console has
// started, each still ends it rather than waiting for ever.
class BlockedAtStart : public Probe, public testing::WithParamInterface<int> {};

TEST_P(BlockedAtStart, StillEndsTheRun) {
  PtyOptions options;
  options.blocked = {GetParam()};
  START_OR_SKIP("8", options);
  ASSERT_TRUE(p_.WaitFor("A8>"));
  p_.Signal(GetParam());
  ExpectDeath(GetParam());
  ExpectRestored();
}

// Ignored at the start (as under nohup), a signal stays ignored.
class IgnoredAtStart : public Probe, public testing::WithParamInterface<int> {};

TEST_P(IgnoredAtStart, StaysIgnored) {
  PtyOptions options;
  options.ignored = {GetParam()};
  START_OR_SKIP("8", options);
  ASSERT_TRUE(p_.WaitFor("A8>"));
  p_.Signal(GetParam());
  ASSERT_TRUE(p_.WaitSignalTaken(GetParam()));
  p_.Send("B\r");
  ExpectExit(0);
  ExpectOutput("A8>B\r\n[B.......]\r\nEND\r\n");
}

const int kSomeEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGALRM,
                                  SIGXCPU, SIGIO};

std::string SignalName(const testing::TestParamInfo<int>& info) {
  return sigabbrev_np(info.param);
}

INSTANTIATE_TEST_SUITE_P(Probe, BlockedAtStart,
                         testing::ValuesIn(kSomeEndingSignals), SignalName);
INSTANTIATE_TEST_SUITE_P(Probe, IgnoredAtStart,
                         testing::ValuesIn(kSomeEndingSignals), SignalName);

TEST_F(Probe, SigintIgnoredAtStartStaysIgnored) {
  PtyOptions options;
  options.ignored = {SIGINT};
  START_OR_SKIP("8", options);
  ASSERT_TRUE(p_.WaitFor("A8>"));
  p_.Send("A");
  ASSERT_TRUE(p_.WaitFor("A"));
  p_.Send("\x03");
  p_.Signal(SIGINT);
  p_.Send("B\r");
  ExpectExit(0);
  ExpectOutput("A8>AB\r\n[AB......]\r\nEND\r\n");
}

TEST_F(Probe, CrashRestoresTerminalThenTakesItsCourse) {
  START_OR_SKIP("8,abort");
  ASSERT_TRUE(p_.WaitFor("A8>"));
  p_.Send("A\r");
  PtyExit e = p_.Wait();
  EXPECT_FALSE(e.timed_out);
  EXPECT_EQ(SIGABRT, e.signal);
  ExpectRestored();
}

// A terminal that is gone ends the run as a hang-up, whether the SIGHUP
// comes or (ignored, as under nohup) only the read fails; within the
// deadline, so it neither hangs nor spins. Ignored, the signal cannot end
// it, so the exit code tells.
class ClosedMaster : public Probe, public testing::WithParamInterface<bool> {};

TEST_P(ClosedMaster, EndsTheRunAtOnce) {
  PtyOptions options;
  if (GetParam()) options.ignored = {SIGHUP};
  START_OR_SKIP("8", options);
  ASSERT_TRUE(p_.WaitFor("A8>"));
  p_.Send("AB");
  ASSERT_TRUE(p_.WaitFor("AB"));
  p_.CloseMaster();
  if (GetParam()) {
    ExpectExit(128 + SIGHUP);
  } else {
    ExpectDeath(SIGHUP);
  }
}

INSTANTIATE_TEST_SUITE_P(Probe, ClosedMaster, testing::Bool(),
                         [](const auto& info) {
                           return std::string(info.param ? "SighupIgnored" : "Sighup");
                         });

TEST_F(Probe, ClosedOutputPipeEndsQuietly) {
  PtyOptions options;
  options.output_pipe = true;
  START_OR_SKIP("flood", options);
  EXPECT_FALSE(p_.ReadPipe(1).empty());
  p_.ClosePipe();
  ExpectDeath(SIGPIPE);
  ExpectRestored();
}

// The last answer's echo and the rest of the run's output go out only at
// its end; a reader gone by then makes that end a SIGPIPE too, not a
// success.
TEST_F(Probe, ClosedOutputPipeAtTheLastFlushEndsBySigpipe) {
  PtyOptions options;
  options.output_pipe = true;
  START_OR_SKIP("8", options);
  EXPECT_EQ("A8>", p_.ReadPipe(3));
  ASSERT_TRUE(p_.WaitSettings(KeyMode));
  p_.ClosePipe();
  p_.Send("AB\r");
  ExpectDeath(SIGPIPE);
  ExpectRestored();
}

TEST_F(Probe, CtrlZGivesBackAndForegroundTakesAgain) {
  PtyOptions options;
  options.job_control = true;
  START_OR_SKIP("8", options);
  ASSERT_TRUE(p_.WaitFor("A8>"));
  ASSERT_TRUE(p_.WaitSettings(KeyMode));
  p_.Send("\x1a");
  ASSERT_EQ(SIGTSTP, p_.WaitStopped());
  ExpectRestored();
  ASSERT_TRUE(p_.Resume(true));
  ASSERT_TRUE(p_.WaitSettings(KeyMode));
  p_.Send("\x02x\r");  // a kernel echo would show ^B and a second x
  ExpectExit(0);
  std::string tail = "x\r\n[x.......]\r\nEND\r\n";
  // The stop key itself may be echoed as ^Z: the terminal's echo is back
  // on by the time the kernel looks.
  if (p_.output() != "A8>^Z" + tail) ExpectOutput("A8>" + tail);
  ExpectRestored();
}

TEST_F(Probe, BackgroundContinueLeavesTheTerminalAlone) {
  PtyOptions options;
  options.job_control = true;
  START_OR_SKIP("8", options);
  ASSERT_TRUE(p_.WaitFor("A8>"));
  ASSERT_TRUE(p_.WaitSettings(KeyMode));
  p_.Send("\x1a");
  ASSERT_EQ(SIGTSTP, p_.WaitStopped());
  ASSERT_TRUE(p_.Resume(false));
  // Its wait for a key stops it again, as the terminal driver stops any
  // reader in the background; the continue before left the terminal alone
  // (a tcsetattr() there would have stopped it by SIGTTOU instead).
  ASSERT_EQ(SIGTTIN, p_.WaitStopped());
  ExpectRestored();
  ASSERT_TRUE(p_.Resume(true));
  ASSERT_TRUE(p_.WaitSettings(KeyMode));
  p_.Signal(SIGTERM);
  ExpectDeath(SIGTERM);
  ExpectRestored();
}

struct Redirect {
  const char* name;
  PtyOptions::Input input;
  std::string bytes;  // for a file
  const char* steps;
  std::string expected;
};

void PrintTo(const Redirect& r, std::ostream* os) { *os << r.name; }

class NoTerminalInput : public Probe, public testing::WithParamInterface<Redirect> {};

// Only standard output is the terminal, and there is no controlling
// terminal to fall back on: the answers come from the input, then each
// ends at once; nothing is echoed and line ends stay CR LF.
TEST_P(NoTerminalInput, ExactBytes) {
  const Redirect& r = GetParam();
  PtyOptions options;
  options.controlling = false;
  options.input = r.input;
  options.input_file = r.input == PtyOptions::Input::kFile ? InputFile(r.bytes)
                                                           : "/dev/null";
  if (r.input == PtyOptions::Input::kClosed) options.input_file.clear();
  START_OR_SKIP(r.steps, options);
  ExpectExit(0);
  ExpectOutput(r.expected);
  ExpectRestored();
}

const char kNothingTyped[] =
    "A32>[................................]\r\nA8>[........]\r\nA1>[.]\r\n"
    "D>[.]\r\nEND\r\n";

INSTANTIATE_TEST_SUITE_P(
    Probe, NoTerminalInput,
    testing::Values(
        Redirect{"DevNull", PtyOptions::Input::kFile, "", "32,8,1,d", kNothingTyped},
        Redirect{"ClosedInput", PtyOptions::Input::kClosed, "", "32,8,1,d",
                 kNothingTyped},
        Redirect{"FileThenNothing", PtyOptions::Input::kFile, "TITLE\rPKG",
                 "32,8,1,d",
                 "A32>[TITLE...........................]\r\nA8>[PKG.....]\r\n"
                 "A1>[.]\r\nD>[.]\r\nEND\r\n"},
        Redirect{"ByteRules", PtyOptions::Input::kFile,
                 "AB\x7f\x01" "C\tTOOLONGNAME\rY\x1b" "9x\r", "32,8,1,d",
                 "A32>[ABC.............................]\r\nA8>[TOOLONGN]\r\n"
                 "A1>[Y]\r\nD>[9]\r\nEND\r\n"},
        Redirect{"CtrlZEndsTheInput", PtyOptions::Input::kFile, "AB\x1a" "CD\r",
                 "8,8", "A8>[AB......]\r\nA8>[........]\r\nEND\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Probe, EndOfInputFallsBackToTheTerminal) {
  PtyOptions options;
  options.input = PtyOptions::Input::kFile;
  options.input_file = InputFile("AB\r");
  START_OR_SKIP("8,8,8", options);
  // The second answer meets the end of the file and ends there; the third
  // is typed at the terminal.
  ASSERT_TRUE(p_.WaitFor("[AB......]\r\nA8>[........]\r\nA8>"));
  ASSERT_TRUE(p_.WaitSettings(KeyMode));
  p_.Send("CD\r");
  ExpectExit(0);
  ExpectOutput("A8>[AB......]\r\nA8>[........]\r\nA8>CD\r\n[CD......]\r\nEND\r\n");
  ExpectRestored();
}

}  // namespace
