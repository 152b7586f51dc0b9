// Writes that fail under a running updater: I/O errors, a full disk and the
// file-size limit, injected with fiu-run (its failure points wrap the C
// library's pwrite and fdatasync/fsync, which SQLite calls) or made real
// (RLIMIT_FSIZE; a 64 KiB tmpfs). Each run must end with the two-line
// report and exit code 99, the file must stay valid with every change made
// before the fault, and at a terminal the terminal must be given back.
//
// CATALOGUE_FAULT_ROUNDS sets the rounds of the random-fault loop
// (default 20); CATALOGUE_CRASH_SEED repeats one.
#include <gtest/gtest.h>
#include <link.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "built_programs.h"
#include "catalogue_rows.h"
#include "catalogue_state.h"
#include "child_process.h"
#include "escaped.h"
#include "pty_harness.h"
#include "report_text.h"
#include "run_program.h"
#include "screen_text.h"
#include "small_disk.h"
#include "temp_dir.h"

using harness::ChildOptions;
using harness::ChildProcess;
using harness::CountOf;
using harness::Escaped;
using harness::NowMs;
using harness::NowUs;
using harness::ProcessResult;
using harness::ProgramPath;
using harness::ReportFirstLine;
using harness::ReportProblems;
using harness::RunProgram;

namespace {

using ItemList = std::vector<std::string>;

constexpr int kTimeoutMs = 20000;
constexpr char kAskAnother[] = "ADD ANOTHER MUSIC RECORD (Y/N)?";

// The path of a tool on PATH (or in /usr/bin), or "" when there is none.
std::string Tool(const char* name) {
  std::string dirs = std::getenv("PATH") ? std::getenv("PATH") : "";
  dirs += ":/usr/bin:/usr/sbin:/bin";
  std::size_t at = 0;
  while (at <= dirs.size()) {
    std::size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    std::string path = dirs.substr(at, end - at) + "/" + name;
    if (end > at && access(path.c_str(), X_OK) == 0) return path;
    at = end + 1;
  }
  return "";
}

// The sanitizer runtime this build links (the programs link the same), or
// "" in a build without sanitizers.
std::string SanitizerRuntime() {
  std::string path;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* found) {
        std::string name = info->dlpi_name ? info->dlpi_name : "";
        if (name.find("/libasan.so") != std::string::npos)
          *static_cast<std::string*>(found) = name;
        return 0;
      },
      &path);
  return path;
}

// The command line that runs `program` under fiu-run with its failure
// points controlled through FIFOs named `control` (none when empty). The
// sanitizer runtime must come first among preloaded libraries, and fiu-run
// sets LD_PRELOAD itself, so a shell puts it in front just before the exec.
std::vector<std::string> UnderFiu(const std::string& fiu_run,
                                  const std::string& control,
                                  const std::vector<std::string>& fiu_commands,
                                  const std::string& program) {
  std::vector<std::string> argv = {fiu_run, "-x", "-f", control};
  for (const std::string& command : fiu_commands) {
    argv.push_back("-c");
    argv.push_back(command);
  }
  std::string runtime = SanitizerRuntime();
  if (!runtime.empty()) {
    for (const char* arg :
         {"/bin/sh", "-c", "LD_PRELOAD=\"$0 $LD_PRELOAD\" exec \"$1\""})
      argv.push_back(arg);
    argv.push_back(runtime);
  }
  argv.push_back(program);
  return argv;
}

// ------------------------------------------------------------ the drivers

// A program run, at a terminal or through pipes, that a scenario talks to.
class Driver {
 public:
  virtual ~Driver() = default;
  virtual bool Start(const std::string& dir,
                     const std::vector<std::string>& argv) = 0;
  virtual bool Send(const std::string& bytes) = 0;
  // Waits until `needle` has come after what earlier waits passed over.
  virtual bool WaitFor(const std::string& needle) = 0;
  // True once one of the needles has come since the last wait.
  virtual int WaitForEither(const std::string& a, const std::string& b) = 0;
  virtual pid_t pid() const = 0;
  struct End {
    int exit_code = -1, term_signal = 0;
    bool timed_out = false;
    std::string report;     // what was written after the dialogue
    std::string problems;   // about the report or the terminal
  };
  virtual End Finish(const char* status, const char* program) = 0;
};

class PipeDriver : public Driver {
 public:
  bool Start(const std::string& dir,
             const std::vector<std::string>& argv) override {
    ChildOptions options;
    options.dir = dir;
    options.argv = argv;
    options.file_size_limit = file_size_limit;
    return process_.Start(options);
  }
  bool Send(const std::string& bytes) override { return process_.Send(bytes); }
  bool WaitFor(const std::string& needle) override {
    return WaitForEither(needle, needle) == 0;
  }
  int WaitForEither(const std::string& a, const std::string& b) override {
    int which = -1;
    process_.PumpUntil(
        [&](const std::string& out) {
          std::size_t at_a = out.find(a, read_), at_b = out.find(b, read_);
          if (at_a == std::string::npos && at_b == std::string::npos)
            return false;
          which = at_a <= at_b ? 0 : 1;
          read_ = (which == 0 ? at_a + a.size() : at_b + b.size());
          return true;
        },
        NowUs() + kTimeoutMs * 1000LL);
    return which;
  }
  pid_t pid() const override { return process_.pid(); }
  End Finish(const char* status, const char* program) override {
    ProcessResult end = process_.Wait(kTimeoutMs);
    End result;
    result.exit_code = end.exit_code;
    result.term_signal = end.term_signal;
    result.timed_out = end.timed_out;
    result.report = process_.err();
    result.problems = ReportProblems(process_.err(), status, program);
    return result;
  }
  const std::string& err() const { return process_.err(); }

  rlim_t file_size_limit = RLIM_INFINITY;

 private:
  ChildProcess process_;
  std::size_t read_ = 0;
};

class PtyDriver : public Driver {
 public:
  bool Start(const std::string& dir,
             const std::vector<std::string>& argv) override {
    PtyOptions options;
    options.cwd = dir;
    options.args.assign(argv.begin() + 1, argv.end());
    bool started = pty_.Start(argv[0], options);
    if (!started) std::printf("pty: %s\n", pty_.error().c_str());
    return started;
  }
  bool Send(const std::string& bytes) override { return pty_.Send(bytes); }
  bool WaitFor(const std::string& needle) override {
    return pty_.WaitFor(needle, kTimeoutMs);
  }
  int WaitForEither(const std::string& a, const std::string& b) override {
    // The terminal output is read in order: whichever comes first.
    long long deadline = NowMs() + kTimeoutMs;
    while (NowMs() < deadline) {
      if (pty_.WaitFor(a, 20)) return 0;
      if (pty_.WaitFor(b, 20)) return 1;
    }
    return -1;
  }
  pid_t pid() const override { return pty_.pid(); }
  End Finish(const char* status, const char*) override {
    PtyExit exit = pty_.Wait(kTimeoutMs);
    End result;
    result.exit_code = exit.exited ? exit.code : -1;
    result.term_signal = exit.signal;
    result.timed_out = exit.timed_out;
    result.report = pty_.output();
    termios now;
    if (!pty_.Settings(&now)) {
      result.problems = "the terminal's settings cannot be read";
    } else if (!SameSettings(pty_.initial_settings(), now)) {
      result.problems = "the terminal was not given back as it was";
    }
    std::string first = ReportFirstLine(status);
    first.resize(first.size() - 2);  // the terminal may turn LF into CR LF
    if (pty_.output().find(first) == std::string::npos)
      result.problems += " no report \"" + first + "\" at the terminal";
    return result;
  }

 private:
  PtyProcess pty_;
};

// ------------------------------------------------------------ the faults

enum class Fault { kInjected, kSizeLimit, kFullDisk };
enum class At { kPipe, kTerminal };

struct FaultCase {
  const char* name;
  const char* program;  // TUNEZ, TUNEZCHG or TUNEZDEL
  Fault fault;
  const char* fiu;      // fiu control command, enabled just before the write
  const char* status;   // what the report must name
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(At at, std::ostream* os) {
  *os << (at == At::kTerminal ? "at a terminal" : "piped");
}

// The file as a scenario expects it after the run: one of `allowed`.
struct Expectation {
  std::vector<ItemList> allowed;
  int acknowledged = 0;  // changes made before the fault and kept
};

class FaultRun : public testing::TestWithParam<std::tuple<FaultCase, At>> {
 protected:
  void SetUp() override {
    const FaultCase& c = std::get<0>(GetParam());
    if (std::get<1>(GetParam()) == At::kTerminal) {
      driver_ = std::make_unique<PtyDriver>();
    } else {
      driver_ = std::make_unique<PipeDriver>();
    }
    if (c.fault == Fault::kInjected) {
      fiu_run_ = Tool("fiu-run");
      fiu_ctrl_ = Tool("fiu-ctrl");
      if (fiu_run_.empty() || fiu_ctrl_.empty())
        GTEST_SKIP() << "fiu-run/fiu-ctrl (Debian package fiu-utils) are "
                        "not installed: no injected faults";
    }
    // A 64 KiB disk under the test directory.
    if (c.fault == Fault::kFullDisk) {
      disk_ = std::make_unique<SmallDisk>(dir_.path(), "64k");
      if (!disk_->mounted()) GTEST_SKIP() << disk_->why();
    }
  }

  void TearDown() override {
    driver_.reset();
    disk_.reset();
  }

  // The command line that runs `program`, with the fault set up for it.
  std::vector<std::string> CommandLine(const FaultCase& c, rlim_t limit) {
    std::string path = ProgramPath(c.program);
    if (c.fault == Fault::kInjected)
      return UnderFiu(fiu_run_, control_dir_.File("fiu"), {}, path);
    if (c.fault == Fault::kSizeLimit &&
        std::get<1>(GetParam()) == At::kTerminal)
      return {Tool("prlimit"), "--fsize=" + std::to_string(limit), path};
    if (c.fault == Fault::kSizeLimit)
      static_cast<PipeDriver*>(driver_.get())->file_size_limit = limit;
    return {path};
  }

  // Turns the fault on in the running program.
  void Arm(const FaultCase& c) {
    if (c.fault != Fault::kInjected) return;
    ChildProcess control;
    ChildOptions options;
    options.dir = control_dir_.path();
    options.argv = {fiu_ctrl_, "-f", control_dir_.File("fiu"), "-c", c.fiu,
                    std::to_string(driver_->pid())};
    ASSERT_TRUE(control.Start(options));
    ProcessResult end = control.Wait(kTimeoutMs);
    ASSERT_EQ(0, end.exit_code) << "fiu-ctrl: " << control.err();
    ++faults_armed_;
  }

  std::string ItemAnswers(const std::string& title, const std::string& package,
                          const std::string& artist) {
    return title + "\r" + package + "\r" + artist + "\r";
  }

  // TUNEZ: one item acknowledged, then the fault, then the next item; or,
  // for a real lack of room, items until the room runs out.
  Expectation AddScenario(const FaultCase& c, const ItemList& before) {
    Expectation e;
    ItemList kept = before;
    EXPECT_TRUE(driver_->WaitFor("ENTER MUSIC TITLE."));
    EXPECT_TRUE(driver_->Send(ItemAnswers("EARLIER", "CD", "FIRST ARTIST")));
    EXPECT_TRUE(driver_->WaitFor(kAskAnother));
    kept.push_back(ItemText(2, "EARLIER", "CD", "FIRST ARTIST"));
    e.acknowledged = 1;
    if (c.fault == Fault::kInjected) {
      Arm(c);
      driver_->Send("Y\r" + ItemAnswers("LATER", "LP", "SECOND ARTIST"));
      e.allowed = {kept, kept};
      e.allowed[1].push_back(ItemText(3, "LATER", "LP", "SECOND ARTIST"));
      return e;
    }
    // Items one by one until the report comes instead of the question.
    for (int n = 3; n < 5000; ++n) {
      std::string title = "FILLER " + std::to_string(n);
      std::string artist = std::string(32, static_cast<char>('A' + n % 26));
      if (!driver_->Send("Y\r" + ItemAnswers(title, "CASSETTE", artist)))
        break;
      std::string item = ItemText(n, title, "CASSETTE", artist);
      if (driver_->WaitForEither(kAskAnother, "KFE0002") != 0) {
        e.allowed = {kept, kept};
        e.allowed[1].push_back(item);
        break;
      }
      kept.push_back(item);
      ++e.acknowledged;
    }
    if (e.allowed.empty()) ADD_FAILURE() << "the room never ran out";
    return e;
  }

  // TUNEZCHG: one field rewritten and acknowledged, then the fault, then
  // another field.
  Expectation ChangeScenario(const FaultCase& c, const ItemList& before) {
    Expectation e;
    EXPECT_TRUE(driver_->WaitFor("ENTER MUSIC TITLE TO MODIFY"));
    EXPECT_TRUE(driver_->Send("TARGET\rY\r3\rNEW ARTIST\r"));
    EXPECT_TRUE(driver_->WaitFor("3.           ARTIST:  NEW ARTIST"));
    EXPECT_TRUE(driver_->WaitFor(" TO CHANGE (1-3) ZERO QUITS."));
    ItemList kept = before;
    kept[2] = ItemText(2, "TARGET", "LP", "NEW ARTIST");
    e.acknowledged = 1;
    Arm(c);
    driver_->Send("1\rNEW TITLE\r");
    e.allowed = {kept, kept};
    e.allowed[1][2] = ItemText(2, "NEW TITLE", "LP", "NEW ARTIST");
    return e;
  }

  // TUNEZDEL: a delete in a run before (see the test), then a run that
  // finds its item,
  // the fault, and the yes.
  Expectation DeleteScenario(const FaultCase& c, const ItemList& before) {
    Expectation e;
    ItemList kept = before;  // OTHER went in the run before
    e.acknowledged = 1;
    EXPECT_TRUE(driver_->WaitFor("ENTER MUSIC TITLE TO DELETE."));
    EXPECT_TRUE(driver_->Send("TARGET\r"));
    EXPECT_TRUE(driver_->WaitFor("DELETE THIS RECORD (Y/N)?"));
    Arm(c);
    driver_->Send("Y\r");
    e.allowed = {kept, kept};
    e.allowed[1].erase(e.allowed[1].begin() + 2);  // TARGET
    return e;
  }

  TempDir dir_, control_dir_;
  std::unique_ptr<Driver> driver_;
  std::string fiu_run_, fiu_ctrl_;
  std::unique_ptr<SmallDisk> disk_;  // with a full-disk fault
  static int faults_armed_;
};

int FaultRun::faults_armed_ = 0;

TEST_P(FaultRun, EndsWithTheReportAndKeepsEveryEarlierChange) {
  const FaultCase& c = std::get<0>(GetParam());
  ProcessResult init = RunProgram(dir_.path(), "TINIT", "", kTimeoutMs);
  ASSERT_EQ(0, init.exit_code) << init.err;
  PlaceItem(dir_.File(), "00001", "FIRST", "CD", "ONE");
  if (std::string(c.program) != "TUNEZ") {
    PlaceItem(dir_.File(), "00002", "TARGET", "LP", "TWO");
    PlaceItem(dir_.File(), "00003", "OTHER", "RECORD", "THREE");
  }
  if (std::string(c.program) == "TUNEZDEL") {
    // A delete ends the run: the change made before the fault is made in
    // the run before.
    ProcessResult first = RunProgram(dir_.path(), "TUNEZDEL", "OTHER\rY\r",
                                 kTimeoutMs);
    ASSERT_EQ(0, first.exit_code) << first.err;
  }
  ItemList before = Items(dir_.File());

  // A size limit a little above what the file and a change's log need.
  struct stat st;
  ASSERT_EQ(0, stat(dir_.File().c_str(), &st));
  rlim_t limit = static_cast<rlim_t>(st.st_size) + 32 * 1024;
  std::vector<std::string> argv = CommandLine(c, limit);
  ASSERT_FALSE(argv[0].empty()) << "prlimit (util-linux) is not installed";
  ASSERT_TRUE(driver_->Start(dir_.path(), argv));

  std::string program = c.program;
  Expectation e = program == "TUNEZ"      ? AddScenario(c, before)
                  : program == "TUNEZCHG" ? ChangeScenario(c, before)
                                          : DeleteScenario(c, before);
  ASSERT_FALSE(HasFatalFailure());
  Driver::End end = driver_->Finish(c.status, c.program);
  EXPECT_FALSE(end.timed_out);
  EXPECT_EQ(0, end.term_signal);
  EXPECT_EQ(99, end.exit_code) << Escaped(end.report);
  EXPECT_EQ("", end.problems) << Escaped(end.report);

  // The next program opens the file normally and finds every earlier
  // change; the change the fault hit is there whole or not at all.
  Listing listing = ListWithTlist(dir_.path());
  EXPECT_EQ(0, listing.exit_code) << listing.err;
  bool stale = false;
  EXPECT_EQ("", FilesBesideCatalogue(dir_.path(), &stale));
  EXPECT_EQ("ok", IntegrityCheck(dir_.File()));
  ItemList after = Items(dir_.File());
  EXPECT_EQ("", ShapeProblems(after));
  bool allowed = false;
  for (const ItemList& a : e.allowed) allowed = allowed || a == after;
  EXPECT_TRUE(allowed) << "the file holds:\n"
                       << testing::PrintToString(after)
                       << "\nexpected:\n" << testing::PrintToString(e.allowed);
  EXPECT_EQ(static_cast<int>(after.size()) - 1, listing.count);
  std::printf("fault injected: %s, status %s expected, %d earlier change(s) "
              "checked\n",
              c.name, c.status, e.acknowledged);
}

std::string CaseName(
    const testing::TestParamInfo<std::tuple<FaultCase, At>>& info) {
  return std::string(std::get<0>(info.param).name) +
         (std::get<1>(info.param) == At::kTerminal ? "AtTerminal" : "Piped");
}

constexpr char kPwriteEio[] = "enable name=posix/io/rw/pwrite,failinfo=5";
constexpr char kPwriteEnospc[] = "enable name=posix/io/rw/pwrite,failinfo=28";
constexpr char kPwriteEfbig[] = "enable name=posix/io/rw/pwrite,failinfo=27";
constexpr char kPwriteEdquot[] = "enable name=posix/io/rw/pwrite,failinfo=122";
constexpr char kSyncEio[] = "enable name=posix/io/sync/*,failinfo=5";

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultRun,
    testing::Combine(
        testing::Values(
            FaultCase{"AddWriteEio", "TUNEZ", Fault::kInjected, kPwriteEio,
                      "30"},
            FaultCase{"AddWriteEnospc", "TUNEZ", Fault::kInjected,
                      kPwriteEnospc, "24"},
            FaultCase{"AddWriteEfbig", "TUNEZ", Fault::kInjected,
                      kPwriteEfbig, "24"},
            FaultCase{"AddWriteOverQuota", "TUNEZ", Fault::kInjected,
                      kPwriteEdquot, "24"},
            FaultCase{"AddSyncEio", "TUNEZ", Fault::kInjected, kSyncEio, "30"},
            FaultCase{"ChangeWriteEio", "TUNEZCHG", Fault::kInjected,
                      kPwriteEio, "30"},
            FaultCase{"ChangeWriteEnospc", "TUNEZCHG", Fault::kInjected,
                      kPwriteEnospc, "24"},
            FaultCase{"ChangeSyncEio", "TUNEZCHG", Fault::kInjected, kSyncEio,
                      "30"},
            FaultCase{"DeleteWriteEio", "TUNEZDEL", Fault::kInjected,
                      kPwriteEio, "30"},
            FaultCase{"DeleteWriteEfbig", "TUNEZDEL", Fault::kInjected,
                      kPwriteEfbig, "24"},
            FaultCase{"DeleteSyncEio", "TUNEZDEL", Fault::kInjected, kSyncEio,
                      "30"},
            FaultCase{"AddFileSizeLimit", "TUNEZ", Fault::kSizeLimit, nullptr,
                      "24"},
            FaultCase{"AddFullDisk", "TUNEZ", Fault::kFullDisk, nullptr,
                      "24"}),
        testing::Values(At::kPipe, At::kTerminal)),
    CaseName);

// Writes that fail at random, wherever SQLite is in its commit or in the
// close (the first write of an item, the file's own pages, the conversion
// back at the end): the program ends with "30", or normally when no write
// failed, and every item it acknowledged is in the file.
TEST(RandomFaults, AddsKeepEveryAcknowledgedItemWhateverWriteFails) {
  std::string fiu_run = Tool("fiu-run");
  if (fiu_run.empty())
    GTEST_SKIP() << "fiu-run (Debian package fiu-utils) is not installed";
  std::uint64_t seed = SeedFromEnv();
  std::mt19937_64 rng(seed);
  int rounds = CountFromEnv("CATALOGUE_FAULT_ROUNDS", 20);
  int failed_runs = 0, acknowledged = 0;
  for (int round = 0; round < rounds && !testing::Test::HasFailure();
       ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round << ", seed " << seed);
    TempDir dir;
    ASSERT_EQ(0, RunProgram(dir.path(), "TINIT", "", kTimeoutMs).exit_code);
    // From 1 in 500 to 1 in 20 writes: a run of a dozen adds often gets
    // well into its commits, or to its end, before one fails.
    int permille = std::uniform_int_distribution<int>(2, 50)(rng);
    char probability[16];
    std::snprintf(probability, sizeof probability, "%d.%03d", permille / 1000,
                  permille % 1000);
    // Read before TUNEZ starts: once it has the file, it holds it alone.
    ItemList kept = Items(dir.File());
    ASSERT_EQ(1u, kept.size());
    ChildProcess tunez;
    ChildOptions run;
    run.dir = dir.path();
    run.argv = UnderFiu(fiu_run, "",
                        {std::string("enable_random name=posix/io/rw/pwrite,"
                                     "probability=") +
                         probability + ",failinfo=5"},
                        ProgramPath("TUNEZ"));
    ASSERT_TRUE(tunez.Start(run));
    std::string pending;
    const int kAdds = 12;
    for (int n = 1; n <= kAdds; ++n) {
      std::string title = "RANDOM " + std::to_string(n);
      tunez.Send(title + "\rCD\rARTIST\r" + (n < kAdds ? "Y\r" : "N\r"));
      pending = ItemText(n, title, "CD", "ARTIST");
      if (!tunez.PumpUntil(
              [&](const std::string& out) { return CountOf(out, kAskAnother) == n; },
              NowUs() + kTimeoutMs * 1000LL))
        break;
      kept.push_back(pending);
      pending.clear();
    }
    ProcessResult end = tunez.Wait(kTimeoutMs);
    ASSERT_FALSE(end.timed_out);
    ASSERT_EQ(0, end.term_signal);
    if (end.exit_code == 99) {
      ++failed_runs;
      EXPECT_EQ("", ReportProblems(tunez.err(), "30", "TUNEZ"))
          << Escaped(tunez.err());
    } else {
      EXPECT_EQ(0, end.exit_code) << tunez.err();
    }
    acknowledged += static_cast<int>(kept.size()) - 1;
    Listing listing = ListWithTlist(dir.path());
    EXPECT_EQ(0, listing.exit_code) << listing.err;
    EXPECT_EQ("ok", IntegrityCheck(dir.File()));
    ItemList after = Items(dir.File());
    ItemList with_pending = kept;
    if (!pending.empty()) with_pending.push_back(pending);
    EXPECT_TRUE(after == kept || after == with_pending)
        << "pwrite failing with probability " << probability
        << "; the file holds\n"
        << testing::PrintToString(after) << "\nexpected\n"
        << testing::PrintToString(kept);
  }
  std::printf("random write faults: %d runs, %d ended by a fault, %d "
              "acknowledged items checked; seed %llu\n",
              rounds, failed_runs, acknowledged,
              static_cast<unsigned long long>(seed));
}

// Reads that fail at random while TINIT looks at a sound catalogue: it may
// empty it (when its reads got through), or end with "30" and leave it as
// it was, but it never takes a read error for "not a catalogue" and
// replaces the file.
TEST(RandomFaults, TinitNeverReplacesACatalogueItCouldNotRead) {
  std::string fiu_run = Tool("fiu-run");
  if (fiu_run.empty())
    GTEST_SKIP() << "fiu-run (Debian package fiu-utils) is not installed";
  int rounds = CountFromEnv("CATALOGUE_FAULT_ROUNDS", 20);
  int refused = 0;
  for (int round = 0; round < rounds && !testing::Test::HasFailure();
       ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    TempDir dir;
    std::vector<PlacedItem> shelf;
    for (int i = 1; i <= 40; ++i)
      shelf.push_back({std::to_string(10000 + i), "TITLE " + std::to_string(i),
                       "CD", "ARTIST"});
    MakeCatalogue(dir, shelf);
    std::string before = ReadFileBytes(dir.File());
    struct stat was;
    ASSERT_EQ(0, stat(dir.File().c_str(), &was));
    ChildProcess tinit;
    ChildOptions run;
    run.dir = dir.path();
    run.argv = UnderFiu(fiu_run, "",
                        {"enable_random name=posix/io/rw/pread,"
                         "probability=0.5,failinfo=5"},
                        ProgramPath("TINIT"));
    ASSERT_TRUE(tinit.Start(run));
    ProcessResult end = tinit.Wait(kTimeoutMs);
    ASSERT_FALSE(end.timed_out);
    ASSERT_EQ(0, end.term_signal);
    struct stat now;
    ASSERT_EQ(0, stat(dir.File().c_str(), &now));
    EXPECT_EQ(was.st_ino, now.st_ino) << "the catalogue was replaced";
    if (end.exit_code == 99 && before == ReadFileBytes(dir.File())) {
      ++refused;
      // The emptying is done with the seed's write, inside TUNEZ1.
      std::string as_tinit = ReportProblems(tinit.err(), "30", "TINIT");
      EXPECT_TRUE(as_tinit.empty() ||
                  ReportProblems(tinit.err(), "30", "TUNEZ1").empty())
          << as_tinit << Escaped(tinit.err());
    } else {
      // Emptied; the seed is there unless its own write failed, after
      // which the close emptied the catalogue alone.
      EXPECT_EQ("ok", IntegrityCheck(dir.File()));
      ItemList after = Items(dir.File());
      EXPECT_TRUE(after.empty() || after == ItemList{kSeedItem})
          << testing::PrintToString(after);
    }
  }
  std::printf("random read faults: %d runs, %d ended with 30\n", rounds,
              refused);
}

}  // namespace
