// Every way a run of a catalogue program can end while it waits at a
// terminal: a normal end, the fatal report, the interrupt and quit keys,
// signals, a terminal that goes away, and, with the output in a pipe, a
// reader that goes away or stops reading. Each must leave the terminal's
// own settings, the exit code the shell expects and a complete catalogue
// behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "built_programs.h"
#include "catalogue_rows.h"
#include "escaped.h"
#include "file_holder.h"
#include "pty_harness.h"
#include "report_text.h"
#include "run_program.h"
#include "screen_text.h"
#include "temp_dir.h"

using harness::Escaped;
using harness::ListingLine;
using harness::ProcessResult;
using harness::ProgramPath;
using harness::Report;
using harness::RunProgram;

namespace {

// The console's mode for keys: no line editing, no kernel echo.
bool KeyMode(const termios& t) { return (t.c_lflag & (ICANON | ECHO)) == 0; }

// Every LF the terminal got has one CR before it, and only one.
bool PlainLineEnds(const std::string& bytes) {
  for (std::size_t i = bytes.find('\n'); i != std::string::npos;
       i = bytes.find('\n', i + 1)) {
    if (i == 0 || bytes[i - 1] != '\r') return false;
    if (i >= 2 && bytes[i - 2] == '\r') return false;
  }
  return true;
}

long long NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

// CPU time of the children reaped so far.
long long ChildrenCpuMs() {
  rusage usage;
  getrusage(RUSAGE_CHILDREN, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000LL +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

// One line of the quick view for an item of the test catalogue.
std::string ListLine(const char* title) {
  return ListingLine(title, "CD", "SINGER");
}

const std::string kPauseAfter =
    " \r\n"
    "PRESS ENTER TO CONTINUE . . .                            RECORD COUNT: ";

// The two-line report of a missing catalogue, as the terminal shows it.
std::string MissingFileReport(const char* program) {
  return Report("35", program, "0010");
}

// The test catalogue: the seed item and SONG 01 to SONG 19 (one more than
// a page of the quick view).
std::vector<std::string> BaseRows() {
  std::vector<std::string> rows = {"00000|<0>|<0>|<0>"};
  for (int i = 1; i <= 19; ++i) {
    char row[64];
    std::snprintf(row, sizeof row, "%05d|SONG %02d|CD|SINGER", i, i);
    rows.push_back(row);
  }
  return rows;
}

// The test catalogue after `written`: each row replaces the one with its
// number, or is added.
std::vector<std::string> RowsAfter(const std::vector<std::string>& written) {
  std::vector<std::string> rows = BaseRows();
  for (const std::string& row : written) {
    bool replaced = false;
    for (std::string& old : rows) {
      if (old.compare(0, 5, row, 0, 5) == 0) {
        old = row;
        replaced = true;
      }
    }
    if (!replaced) rows.push_back(row);
  }
  return rows;
}

struct Step {
  std::string keys;
  std::string until;  // what the terminal shows once they are taken
};

// How a program is brought to the answer its run is ended in.
struct Dialogue {
  const char* program;
  const char* report_name;   // as the fatal report shows it, 8 characters
  std::string first_prompt;  // the first wait for an answer
  std::vector<Step> steps;   // from there to the answer the run ends in
  std::string partial;       // typed into that answer, and echoed
  std::string finish;        // keys from there to the dialogue's own end
  std::string finish_echo;   // what the terminal gets for them
  std::vector<std::string> written;  // by the steps, acknowledged
};

void PrintTo(const Dialogue& d, std::ostream* os) { *os << d.program; }

const std::vector<Dialogue> kDialogues = {
    // The ending comes in the title of a second item, after the first was
    // written and the program went on to ask whether to add another.
    {"TUNEZ",
     "TUNEZ   ",
     "ENTER MUSIC TITLE.\r\n",
     {{"abba\r", "ENTER PACKSGE TYPE (CD, LP, RECORD, Ect.).\r\n"},
      {"cd\r", "ENTER ARTIST NAME.\r\n"},
      {"singer\r", "ADD ANOTHER MUSIC RECORD (Y/N)?\r\n"},
      {"y\r", "ENTER MUSIC TITLE.\r\n"}},
     "par",
     "\x7f\x7f\x7f\r",
     "\b \b\b \b\b \b\r\n",
     {"00020|ABBA|CD|SINGER"}},
    // The ending comes at the field number, after one field was rewritten.
    {"TUNEZCHG",
     "TUNEZCHG",
     "ENTER MUSIC TITLE TO MODIFY\r\n",
     {{"song 05\r", "MAKE CHANGES TO THIS RECORD (Y/N)?\r\n"},
      {"y\r", " TO CHANGE (1-3) ZERO QUITS.\r\n"},
      {"3\r", "ENTER NEW ARTIST NAME.\r\n"},
      {"new\r", " TO CHANGE (1-3) ZERO QUITS.\r\n"}},
     "2",
     "\x7f\r",  // Enter with no digit: written once more, and the end
     "\b \b",
     {"00005|SONG 05|CD|NEW"}},
    {"TUNEZDEL",
     "TUNEZDEL",
     "ENTER MUSIC TITLE TO DELETE.\r\n",
     {{"song 07\r", "DELETE THIS RECORD (Y/N)?\r\n"}},
     "n",
     "\rn\r",
     "\r\nSEE NEXT RECORD (Y/N)?\r\nn\r\n",
     {}},
    // The ending comes at the pause after the first page.
    {"TLIST",
     "TLIST   ",
     kPauseAfter + "00018\r\n",
     {},
     "a",
     "\r\r",
     "\r\n" + ListLine("SONG 19") + kPauseAfter + "00019\r\n\r\n",
     {}},
    {"TLIST2",
     "TLIST2  ",
     kPauseAfter + "00018\r\n",
     {},
     "a",
     "\r\r",
     "\r\n" + ListLine("SONG 19") + kPauseAfter + "00019\r\n\r\n",
     {}},
};

struct Ending {
  const char* name;
  enum Kind { kFinish, kNoFile, kKeys, kSignal, kTerminalGone } kind;
  const char* keys;  // kKeys
  int signal;        // kSignal
  // False: the terminal is not the program's controlling terminal, so its
  // going away sends no SIGHUP and shows only as a failed read.
  bool controlling;
  int exit_code;  // when it exits
  int death;      // else the signal it ends by, as the shell sees it
  // A crash signal ends the run as a kill would, the files not closed: the
  // engine's emptied journal may be left beside the file.
  bool like_a_kill = false;
};

void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

Ending SentSignal(const char* name, int sig, bool like_a_kill = false) {
  return {name, Ending::kSignal, "", sig, true, 0, sig, like_a_kill};
}

// A sanitizer takes the faults it reports itself: a sent SIGSEGV, SIGBUS or
// SIGFPE ends such a build by its report, not by the signal.
#if defined(__SANITIZE_ADDRESS__)
#define CRASH_SIGNALS_TAKEN_BY_THE_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CRASH_SIGNALS_TAKEN_BY_THE_SANITIZER 1
#endif
#endif

// Every signal whose default action ends a process ends the run by that
// same signal, the terminal given back first; a crash signal after the
// action installed before it.
const Ending kEndings[] = {
    {"Normal", Ending::kFinish, "", 0, true, 0, 0},
    {"NoFile", Ending::kNoFile, "", 0, true, 99, 0},
    {"CtrlC", Ending::kKeys, "\x03", 0, true, 0, SIGINT},
    {"CtrlBackslash", Ending::kKeys, "\x1c", 0, true, 0, SIGQUIT},
    {"TerminalClosed", Ending::kTerminalGone, "", 0, true, 0, SIGHUP},
    {"TerminalClosedNotControlling", Ending::kTerminalGone, "", 0, false, 0,
     SIGHUP},
    SentSignal("Sigint", SIGINT),
    SentSignal("Sigterm", SIGTERM),
    SentSignal("Sighup", SIGHUP),
    SentSignal("Sigquit", SIGQUIT),
    SentSignal("Sigusr1", SIGUSR1),
    SentSignal("Sigusr2", SIGUSR2),
    SentSignal("Sigalrm", SIGALRM),
    SentSignal("Sigvtalrm", SIGVTALRM),
    SentSignal("Sigprof", SIGPROF),
    SentSignal("Sigxcpu", SIGXCPU),
    SentSignal("Sigpwr", SIGPWR),
    SentSignal("Sigsys", SIGSYS),
    SentSignal("Sigtrap", SIGTRAP),
    SentSignal("Sigstkflt", SIGSTKFLT),
    SentSignal("Sigio", SIGIO),
    SentSignal("Sigrtmin", SIGRTMIN),
    SentSignal("Sigrtmax", SIGRTMAX),
    SentSignal("Sigabrt", SIGABRT, true),
    SentSignal("Sigill", SIGILL, true),
#ifndef CRASH_SIGNALS_TAKEN_BY_THE_SANITIZER
    SentSignal("Sigsegv", SIGSEGV, true),
    SentSignal("Sigbus", SIGBUS, true),
    SentSignal("Sigfpe", SIGFPE, true),
#endif
};

class AtTerminal : public testing::Test {
 protected:
  // TINIT and the 19 songs.
  void MakeCatalogue() {
    ProcessResult r = RunProgram(dir_.path(), "TINIT", "");
    ASSERT_EQ(0, r.exit_code) << Escaped(r.err);
    for (int i = 1; i <= 19; ++i) {
      char number[8], title[16];
      std::snprintf(number, sizeof number, "%05d", i);
      std::snprintf(title, sizeof title, "SONG %02d", i);
      PlaceItem(dir_.File(), number, title, "CD", "SINGER");
    }
    ASSERT_EQ(BaseRows(), Items(dir_.File()));
  }

  bool Start(const char* program, PtyOptions options = {}) {
    options.cwd = dir_.path();
    return p_.Start(ProgramPath(program), options);
  }

  void ExpectExit(const PtyExit& e, int code) {
    EXPECT_FALSE(e.timed_out) << "the program hung";
    EXPECT_TRUE(e.exited) << "killed by signal " << e.signal;
    EXPECT_EQ(code, e.code);
  }

  // Ended by `sig` itself: the parent sees the death by it.
  void ExpectDeath(const PtyExit& e, int sig) {
    EXPECT_FALSE(e.timed_out) << "the program hung";
    EXPECT_FALSE(e.exited) << "exited with " << e.code;
    EXPECT_EQ(sig, e.signal) << "ended by " << strsignal(e.signal);
  }

  void ExpectEnd(const PtyExit& e, const Ending& ending) {
    if (ending.death != 0) {
      ExpectDeath(e, ending.death);
    } else {
      ExpectExit(e, ending.exit_code);
    }
  }

  void ExpectRestored() {
    termios now;
    ASSERT_TRUE(p_.Settings(&now));
    EXPECT_TRUE(SameSettings(p_.initial_settings(), now))
        << "the terminal did not get its own settings back";
  }

  TempDir dir_;
  PtyProcess p_;
};

#define START_OR_SKIP(...) PTY_START_OR_SKIP(Start(__VA_ARGS__), p_)

class Endings
    : public AtTerminal,
      public testing::WithParamInterface<std::tuple<Dialogue, Ending>> {};

TEST_P(Endings, TerminalExitCodeAndCatalogue) {
  const auto& [d, e] = GetParam();
  if (e.kind != Ending::kNoFile) {
    ASSERT_NO_FATAL_FAILURE(MakeCatalogue());
  }
  PtyOptions options;
  options.controlling = e.controlling;
  START_OR_SKIP(d.program, options);

  if (e.kind == Ending::kNoFile) {
    ExpectExit(p_.Wait(), e.exit_code);
    EXPECT_EQ(Visible(MissingFileReport(d.report_name)), Visible(p_.output()));
    ExpectRestored();
    EXPECT_EQ("", dir_.Listing()) << "an open may not create the file";
    return;
  }

  ASSERT_TRUE(p_.WaitFor(d.first_prompt)) << Visible(p_.output());
  for (const Step& step : d.steps) {
    p_.Send(step.keys);
    ASSERT_TRUE(p_.WaitFor(step.until)) << Visible(p_.output());
  }
  p_.Send(d.partial);
  ASSERT_TRUE(p_.WaitFor(d.partial)) << Visible(p_.output());
  // Nothing more comes until the next key, so this is where the ending's
  // own bytes begin.
  const std::size_t mark = p_.output().size();
  ASSERT_EQ(d.partial, p_.output().substr(mark - d.partial.size()));
  termios during;
  ASSERT_TRUE(p_.Settings(&during));
  ASSERT_TRUE(KeyMode(during)) << "the terminal was never taken";

  const long long cpu_before = ChildrenCpuMs();
  switch (e.kind) {
    case Ending::kFinish:
      p_.Send(d.finish);
      break;
    case Ending::kKeys:
      p_.Send(e.keys);
      break;
    case Ending::kSignal:
      p_.Signal(e.signal);
      break;
    case Ending::kTerminalGone:
      p_.CloseMaster();
      break;
    case Ending::kNoFile:
      break;
  }
  if (e.kind == Ending::kTerminalGone) {
    // At once, and not by spinning on a terminal that gives no more keys.
    ExpectEnd(p_.Wait(3000), e);
    EXPECT_LT(ChildrenCpuMs() - cpu_before, 500) << "CPU ms of the whole run";
  } else {
    ExpectEnd(p_.Wait(), e);
    ExpectRestored();
    // A signal ends the run with nothing more written.
    EXPECT_EQ(Visible(e.kind == Ending::kFinish ? d.finish_echo : ""),
              Visible(p_.output().substr(mark)));
  }
  EXPECT_TRUE(PlainLineEnds(p_.output())) << Visible(p_.output());
  EXPECT_EQ("ok", IntegrityCheck(dir_.File()));
  EXPECT_EQ(RowsAfter(d.written), Items(dir_.File()));
  if (!e.like_a_kill) {
    EXPECT_EQ("tunez.dat", dir_.Listing());
  }
}

INSTANTIATE_TEST_SUITE_P(Terminal, Endings,
                         testing::Combine(testing::ValuesIn(kDialogues),
                                          testing::ValuesIn(kEndings)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).program) +
                                  "_" + std::get<1>(info.param).name;
                         });

// TINIT asks nothing: it has only its normal end and the fatal one.
struct NoDialogue {
  const char* name;
  bool directory_in_the_way;  // a directory where tunez.dat would be
  int exit_code;
  std::string output;
  std::vector<std::string> rows;  // empty: no catalogue to look at
};

void PrintTo(const NoDialogue& c, std::ostream* os) { *os << c.name; }

class TinitEndings : public AtTerminal,
                     public testing::WithParamInterface<NoDialogue> {};

TEST_P(TinitEndings, TerminalExitCodeAndCatalogue) {
  const NoDialogue& c = GetParam();
  if (c.directory_in_the_way) {
    ASSERT_EQ(0, mkdir(dir_.File().c_str(), 0755));
  } else {
    ASSERT_NO_FATAL_FAILURE(MakeCatalogue());
  }
  START_OR_SKIP("TINIT");
  ExpectExit(p_.Wait(), c.exit_code);
  EXPECT_EQ(Visible(c.output), Visible(p_.output()));
  ExpectRestored();
  EXPECT_EQ("tunez.dat", dir_.Listing());
  if (c.directory_in_the_way) {
    EXPECT_TRUE(std::filesystem::is_directory(dir_.File()));
  } else {
    EXPECT_EQ("ok", IntegrityCheck(dir_.File()));
    EXPECT_EQ(c.rows, Items(dir_.File()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, TinitEndings,
    testing::Values(
        NoDialogue{"Normal", false, 0, "", {"00000|<0>|<0>|<0>"}},
        NoDialogue{"Fatal",
                   true,
                   99,
                   Report("37", "TINIT", "0010"),
                   {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The program looked at through /proc, so the pipe is left unread: the first
// line of /proc/<pid>/<name>, and the state in its stat ('Z' once it has
// ended, until it is reaped).
std::string ProcLine(pid_t pid, const char* name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
  std::string line;
  std::getline(in, line);
  return line;
}

char ProcState(pid_t pid) {
  const std::string stat = ProcLine(pid, "stat");
  const std::size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size()
             ? '?'
             : stat[close + 2];
}

// Polls /proc (1 ms steps, up to `timeout_ms`) until `done` holds.
template <typename Done>
bool Within(int timeout_ms, Done done) {
  for (int waited = 0; waited < timeout_ms; ++waited) {
    if (done()) return true;
    timespec pause = {0, 1000000};
    nanosleep(&pause, nullptr);
  }
  return done();
}

// The quick view written into a pipe, as `TLIST | reader`, on a catalogue
// of 80-byte lines far longer than a pipe holds. The test is the reader.
// Without a screen the listing does not wait at its pauses, so it fills
// the pipe and waits for the reader.
class LongListing : public AtTerminal,
                    public testing::WithParamInterface<const char*> {
 protected:
  // The test catalogue and `more` items, BULK 1000 on; the listing started
  // and its first page read.
  void StartIntoPipe(int more) {
    ASSERT_NO_FATAL_FAILURE(MakeCatalogue());
    const std::string sql =
        "BEGIN;"
        "WITH RECURSIVE n(i) AS (SELECT 1000 UNION ALL SELECT i + 1 FROM n "
        "WHERE i < " +
        std::to_string(1000 + more - 1) +
        ") "
        "INSERT INTO listem SELECT CAST(printf('%05d', i) AS BLOB), "
        "CAST(printf('%-32s', 'BULK ' || i) AS BLOB), "
        "CAST(printf('%-8s', 'LP') AS BLOB), "
        "CAST(printf('%-32s', 'BAND') AS BLOB) FROM n;"
        "COMMIT;";
    ExecSql(dir_.File(), sql.c_str());
    rows_ = Items(dir_.File());
    ASSERT_EQ(20u + more, rows_.size());

    PtyOptions options;
    options.output_pipe = true;
    ASSERT_TRUE(Start(GetParam(), options)) << p_.error();
    while (p_.ReadPipe(0).find("RECORD COUNT: 00018\r\n") ==
           std::string::npos) {
      const std::size_t had = p_.ReadPipe(0).size();
      ASSERT_GT(p_.ReadPipe(had + 1).size(), had) << "no first page";
    }
  }

  // The run ended by `sig`, with nothing from it on the terminal, which
  // has its own settings (so its own echo of a key, `echoed`), and the file
  // as it was.
  void ExpectQuietEnd(int sig, const std::string& echoed = "") {
    ExpectDeath(p_.Wait(), sig);
    ExpectRestored();
    EXPECT_EQ(Visible(echoed), Visible(p_.output()));
    EXPECT_EQ("ok", IntegrityCheck(dir_.File()));
    EXPECT_EQ(rows_, Items(dir_.File()));
    EXPECT_EQ("tunez.dat", dir_.Listing());
  }

  // Within 2 s, with nobody reading the pipe.
  void ExpectEndWithoutTheReader() {
    const pid_t pid = p_.pid();
    EXPECT_TRUE(Within(2000, [pid] { return ProcState(pid) == 'Z'; }))
        << "still running, in the call " << ProcLine(pid, "syscall");
  }

  std::vector<std::string> rows_;
};

// `TLIST | head -c 1`: the reader goes away after its first byte.
TEST_P(LongListing, ClosedPipeEndsQuietlyBySigpipe) {
  ASSERT_NO_FATAL_FAILURE(StartIntoPipe(1500));
  p_.ClosePipe();
  ExpectQuietEnd(SIGPIPE);
}

// Ctrl-C while the listing waits for the reader: the run was interrupted
// and the rest is never written, so it may not end as a success.
TEST_P(LongListing, CtrlCWhileOutputWaitsEndsBySigint) {
  ASSERT_NO_FATAL_FAILURE(StartIntoPipe(1200));  // about 100 KB
  ASSERT_TRUE(p_.WaitBlockedWriting(1));
  p_.Send("\x03");
  // The terminal driver raises the signal a moment later; the pipe is not
  // read before the run has ended.
  ExpectEndWithoutTheReader();
  ExpectQuietEnd(SIGINT, "^C");
}

// A reader that took part of the listing and then stopped reading (a
// pager at its prompt): SIGTERM still ends the run at once, without
// waiting for the reader to take more.
TEST_P(LongListing, SigtermWhileTheReaderHasStoppedEndsAtOnce) {
  ASSERT_NO_FATAL_FAILURE(StartIntoPipe(4000));  // about 340 KB
  ASSERT_TRUE(p_.WaitBlockedWriting(1));
  const std::size_t had = p_.ReadPipe(0).size();
  ASSERT_GT(p_.ReadPipe(had + 1).size(), had);  // room for a little more
  p_.Signal(SIGTERM);
  ExpectEndWithoutTheReader();
  ExpectQuietEnd(SIGTERM);
}

INSTANTIATE_TEST_SUITE_P(Terminal, LongListing,
                         testing::Values("TLIST", "TLIST2"),
                         [](const auto& info) {
                           return std::string(info.param);
                         });

// With only standard input redirected the terminal still gets exactly the
// program's bytes: while the answers come from the file (no echo), and
// after it runs out mid-answer and the keys come from the terminal.
TEST_F(AtTerminal, InputFromAFileThenTheTerminalGivesPlainLineEnds) {
  ASSERT_NO_FATAL_FAILURE(MakeCatalogue());
  TempDir input_dir;
  const std::string input = input_dir.File("keys");
  WriteFileBytes(input, "abba\rcd\rsinger\ry");
  PtyOptions options;
  options.input = PtyOptions::Input::kFile;
  options.input_file = input;
  START_OR_SKIP("TUNEZ", options);
  ASSERT_TRUE(p_.WaitFor("ADD ANOTHER MUSIC RECORD (Y/N)?\r\n"))
      << Visible(p_.output());
  ASSERT_TRUE(p_.WaitFor("ENTER MUSIC TITLE.\r\n")) << Visible(p_.output());
  ASSERT_TRUE(p_.WaitSettings(KeyMode)) << "no keys taken from the terminal";
  p_.Send("\r");
  ExpectExit(p_.Wait(), 0);
  std::string blank_lines;
  for (int i = 0; i < 26; ++i) blank_lines += " \r\n";
  EXPECT_EQ(Visible("ENTER MUSIC TITLE.\r\n"
                    "ENTER PACKSGE TYPE (CD, LP, RECORD, Ect.).\r\n"
                    "ENTER ARTIST NAME.\r\n" +
                    blank_lines +
                    "ADD ANOTHER MUSIC RECORD (Y/N)?\r\n"
                    " \r\n"
                    "ENTER MUSIC TITLE.\r\n"
                    "\r\n"),
            Visible(p_.output()));
  ExpectRestored();
  EXPECT_EQ(RowsAfter({"00020|ABBA|CD|SINGER"}), Items(dir_.File()));
}

// `for f in a b c; do TUNEZ; done` in a script: Ctrl-C at the first
// prompt reaches the shell and the program; the shell goes on only when
// the program says it ended on its own, so a loop that stops shows that
// the signal ended it.
TEST_F(AtTerminal, CtrlCStopsTheShellLoop) {
  ASSERT_NO_FATAL_FAILURE(MakeCatalogue());
  PtyOptions options;
  options.cwd = dir_.path();
  options.args = {"-c",
                  "for f in a b c; do \"$0\"; echo \"NEXT $?\"; done; "
                  "echo LOOP DONE",
                  ProgramPath("TUNEZ")};
  if (access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "no /bin/bash";
  PTY_START_OR_SKIP(p_.Start("/bin/bash", options), p_);
  ASSERT_TRUE(p_.WaitFor("ENTER MUSIC TITLE.\r\n")) << Visible(p_.output());
  p_.Send("ab");
  ASSERT_TRUE(p_.WaitFor("ab"));
  p_.Send("\x03");
  ExpectDeath(p_.Wait(), SIGINT);
  EXPECT_EQ(Visible("ENTER MUSIC TITLE.\r\nab"), Visible(p_.output()));
  ExpectRestored();
  EXPECT_EQ(BaseRows(), Items(dir_.File()));
}

// At an interactive shell: Ctrl-C in the middle of an answer, and the
// shell's next prompt comes on a line of its own, as after any program
// that the interrupt key ended.
TEST_F(AtTerminal, CtrlCGivesTheShellPromptALineOfItsOwn) {
  ASSERT_NO_FATAL_FAILURE(MakeCatalogue());
  PtyOptions options;
  options.cwd = dir_.path();
  options.args = {"--norc", "--noprofile", "-i"};
  if (access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "no /bin/bash";
  PTY_START_OR_SKIP(p_.Start("/bin/bash", options), p_);
  p_.Send("unset HISTFILE; PS1='P''> '\r");  // no history written
  ASSERT_TRUE(p_.WaitFor("P> ")) << Visible(p_.output());
  p_.Send(ProgramPath("TUNEZ") + "\r");
  ASSERT_TRUE(p_.WaitFor("ENTER MUSIC TITLE.\r\n")) << Visible(p_.output());
  p_.Send("ab");
  ASSERT_TRUE(p_.WaitFor("ab"));
  const std::size_t typed = p_.output().size();
  p_.Send("\x03");
  ASSERT_TRUE(p_.WaitFor("P> ")) << Visible(p_.output());
  const std::string after = p_.output().substr(typed);
  EXPECT_NE(std::string::npos, after.substr(0, after.find("P> ")).find('\n'))
      << "the prompt came on the answer's line: " << Visible(after);
  // (The shell's line editor has the terminal in a mode of its own now.)
  p_.Send("exit\r");
  p_.Wait();
}

// Another program holds the file: each program waits for its lock at the
// open, the terminal already taken. SIGTERM ends that wait at once, by
// the signal, the terminal given back, the file as it was.
class LockWait : public AtTerminal,
                 public testing::WithParamInterface<const char*> {};

TEST_P(LockWait, SigtermEndsTheWaitAtOnce) {
  ASSERT_NO_FATAL_FAILURE(MakeCatalogue());
  {
    FileHolder holder(dir_.File(), catalogue::KeyedFile::Mode::kInputOutput);
    ASSERT_TRUE(holder.holding());
    START_OR_SKIP(GetParam());
    // Asleep between two tries for the lock, well inside its second.
    auto sleeping = [this] {
      const std::string call = ProcLine(p_.pid(), "syscall");
      return call.rfind(std::to_string(SYS_clock_nanosleep) + " ", 0) == 0 ||
             call.rfind(std::to_string(SYS_nanosleep) + " ", 0) == 0;
    };
    ASSERT_TRUE(Within(900, sleeping))
        << "not seen waiting for the lock: " << ProcLine(p_.pid(), "syscall");
    termios during;
    ASSERT_TRUE(p_.Settings(&during));
    EXPECT_EQ(std::string(GetParam()) != "TINIT", KeyMode(during))
        << "every program but TINIT has taken the terminal by now";
    const long long sent = NowMs();
    p_.Signal(SIGTERM);
    ExpectDeath(p_.Wait(1000), SIGTERM);
    EXPECT_LT(NowMs() - sent, 1000);
  }
  ExpectRestored();
  EXPECT_EQ("", Visible(p_.output())) << "no report: the signal ended it";
  EXPECT_EQ("ok", IntegrityCheck(dir_.File()));
  EXPECT_EQ(BaseRows(), Items(dir_.File()));
}

INSTANTIATE_TEST_SUITE_P(Terminal, LockWait,
                         testing::Values("TINIT", "TUNEZ", "TUNEZCHG",
                                         "TUNEZDEL", "TLIST", "TLIST2"),
                         [](const auto& info) {
                           return std::string(info.param);
                         });

}  // namespace
