// The child-process harness every test, fuzz target and benchmark runs the
// programs through: how a run ended, what it was fed and wrote, and the
// state a child starts in.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "temp_dir.h"

namespace {

using harness::ChildOptions;
using harness::ProcessResult;

ChildOptions Shell(const std::string& script) {
  ChildOptions options;
  options.argv = {"/bin/sh", "-c", script};
  return options;
}

struct EndCase {
  const char* name;
  const char* script;
  int timeout_ms;
  int exit_code, term_signal;
  bool timed_out;
};

class HowItEnded : public testing::TestWithParam<EndCase> {};

TEST_P(HowItEnded, ExitCodeSignalOrTimeLimit) {
  const EndCase& c = GetParam();
  ProcessResult r = harness::RunChild(Shell(c.script), "", c.timeout_ms);
  EXPECT_EQ(c.exit_code, r.exit_code);
  EXPECT_EQ(c.term_signal, r.term_signal);
  EXPECT_EQ(c.timed_out, r.timed_out);
  EXPECT_EQ(c.term_signal != 0, WIFSIGNALED(r.status));
  EXPECT_EQ(c.exit_code >= 0, WIFEXITED(r.status));
  EXPECT_EQ(c.timed_out ? "did not end in time (killed)"
            : c.term_signal != 0
                ? "ended by signal " + std::to_string(c.term_signal) + " (" +
                      strsignal(c.term_signal) + ")"
                : "exit code " + std::to_string(c.exit_code),
            harness::Describe(r));
}

INSTANTIATE_TEST_SUITE_P(
    Ends, HowItEnded,
    testing::Values(EndCase{"Exit0", "exit 0", 10000, 0, 0, false},
                    EndCase{"Exit3", "exit 3", 10000, 3, 0, false},
                    EndCase{"Interrupt", "kill -INT $$", 10000, -1, SIGINT,
                            false},
                    EndCase{"Terminate", "kill -TERM $$", 10000, -1, SIGTERM,
                            false},
                    EndCase{"TimeLimit", "exec sleep 30", 300, -1, SIGKILL,
                            true}),
    [](const auto& i) { return std::string(i.param.name); });

// Input larger than a pipe holds, while the output comes back as large:
// written and read at the same time, so neither side blocks the other.
TEST(ProcessHarness, LargeInputAndOutputPassWholeAndApart) {
  std::string bytes;
  for (int i = 0; i < 1 << 20; ++i) bytes += static_cast<char>(i * 7 % 256);
  ProcessResult r =
      harness::RunChild(Shell("cat; printf oops >&2"), bytes, 20000);
  EXPECT_EQ(0, r.exit_code);
  EXPECT_TRUE(r.out == bytes) << r.out.size() << " bytes came back";
  EXPECT_EQ("oops", r.err);
  EXPECT_GE(r.first_out_seconds, 0);
  EXPECT_GE(r.seconds, r.first_out_seconds);
}

TEST(ProcessHarness, FileInputAndFileOutput) {
  TempDir dir;
  WriteFileBytes(dir.File("in"), std::string("A\r\nB\0C", 6));
  ChildOptions options;
  options.argv = {"/bin/cat"};
  options.input = ChildOptions::Input::kFile;
  options.input_file = dir.File("in");
  options.out = ChildOptions::Output::kFile;
  options.out_file = dir.File("out");
  ProcessResult r = harness::RunChild(options, "", 10000);
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ(std::string("A\r\nB\0C", 6), ReadFileBytes(dir.File("out")));
  EXPECT_EQ("", r.out);
  EXPECT_GT(r.max_rss_kib, 0);
}

// The child has a session of its own, every signal at its default action
// (though this process ignores SIGPIPE), nothing blocked, and only the
// signals it is told to ignore ignored: whether it is spawned or forked.
// Signals 1-31 only: the C library keeps the first real-time ones to
// itself, and they stay as they were inherited.
TEST(ProcessHarness, ChildStartsInItsOwnSessionWithDefaultSignals) {
  struct Case {
    bool spawn;
    std::vector<int> ignored;
    unsigned long long ignored_mask;
    bool blocked_here;  // SIGUSR1 blocked in this process meanwhile
  } cases[] = {{false, {}, 0, false},
               {true, {}, 0, false},
               {false, {SIGINT}, 1ULL << (SIGINT - 1), false},
               {true, {SIGINT}, 1ULL << (SIGINT - 1), false},
               {false, {}, 0, true},
               {true, {}, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << (c.spawn ? "spawned, " : "forked, ") << c.ignored.size()
                 << " ignored" << (c.blocked_here ? ", SIGUSR1 blocked" : ""));
    sigset_t usr1, before;
    sigemptyset(&usr1);
    if (c.blocked_here) sigaddset(&usr1, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &usr1, &before);
    // The program itself reads its state: a shell between would block
    // signals around its own forks.
    ChildOptions options;
    options.argv = {"/bin/sed", "-n",
                    "s/^Pid:\\t//p; s/^NSsid:\\t//p; s/^SigBlk:\\t//p; "
                    "s/^SigIgn:\\t//p",
                    "/proc/self/status"};
    options.spawn = c.spawn;
    options.ignored_signals = c.ignored;
    ProcessResult r = harness::RunChild(options, "", 10000);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ASSERT_EQ(0, r.exit_code) << r.err;
    std::istringstream lines(r.out);
    std::string pid, session, blocked, ignored;
    lines >> pid >> session >> blocked >> ignored;
    EXPECT_EQ(pid, session);
    EXPECT_EQ("0000000000000000", blocked);
    EXPECT_EQ(c.ignored_mask, std::stoull(ignored, nullptr, 16) & 0x7FFFFFFF)
        << "SigIgn " << ignored;
  }
}

// A program sees the name it is called by, not the path it was run from.
TEST(ProcessHarness, FileExecutedApartFromItsName) {
  ChildOptions options;
  options.file = "/bin/sh";
  options.argv = {"TUNEZ", "-c", "printf %s \"$0\""};
  EXPECT_EQ("TUNEZ", harness::RunChild(options, "", 10000).out);
}

TEST(ProcessHarness, ProgramThatCannotRunEndsWith127OrIsAnError) {
  ChildOptions options;
  options.argv = {"/nonexistent/program"};
  EXPECT_EQ(127, harness::RunChild(options, "", 10000).exit_code);
  options.spawn = true;
  harness::ChildProcess child;
  EXPECT_FALSE(child.Start(options));
  EXPECT_NE("", child.error());
}

}  // namespace
