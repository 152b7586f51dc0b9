// Programs started at the same instant on one catalogue, TINIT among them,
// also right after an updater was killed with its log beside the file. Each
// must be done or refused with "61" within about a second, and the file must
// be a sound catalogue after every round. CATALOGUE_TOGETHER_ROUNDS raises
// the number of rounds (scripts/soak.sh).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "built_programs.h"
#include "catalogue_rows.h"
#include "catalogue_state.h"
#include "child_process.h"
#include "escaped.h"
#include "report_text.h"
#include "run_program.h"
#include "sanitizer_build.h"
#include "temp_dir.h"
#include "left_by_a_kill.h"
#include "updater_at_work.h"

using harness::ChildProcess;
using harness::Escaped;
using harness::InDir;
using harness::NowMs;
using harness::ProcessResult;
using harness::ProgramPath;
using harness::ReportProblems;
using harness::RunProgram;

namespace {

// A refusal comes after the open's one second of waiting, plus the start;
// a program that is done may have waited that second and then done its
// work, each change waiting for the disk.
constexpr long long kLimitMs = kUnderAddressSanitizer ? 4000 : 2000;
constexpr long long kDoneLimitMs = 10000;

// Answers that make each program do its usual work and end.
struct Program {
  const char* name;
  const char* input;
};
const Program kPrograms[] = {
    {"TINIT", ""},
    {"TUNEZ", "NEW TITLE\rCD\rNEW ARTIST\rN\r"},
    {"TUNEZCHG", "B\rY\r3\rCHANGED\r0\r"},
    {"TUNEZDEL", "C\rY\r"},
    {"TLIST", ""},
    {"TLIST2", ""},
};

void MakeShelf(const TempDir& dir) {
  std::vector<PlacedItem> items;
  for (int i = 1; i <= 12; ++i) {
    char number[8];
    std::snprintf(number, sizeof number, "%05d", i);
    items.push_back({number, std::string(1, static_cast<char>('A' + i % 5)) +
                                 " TITLE " + number,
                     i % 2 ? "CD" : "LP", "ARTIST"});
  }
  MakeCatalogue(dir, items);
}

// Kills an updater after five adds, and another in the middle of a change,
// so a hot journal lies beside the half changed file.
void KillUpdaterAfterFiveAdds(const TempDir& dir) {
  KillUpdaterAfterAdds(dir.path(), 5);
  ASSERT_TRUE(LeaveHotJournal(dir.File(), 300)) << "no hot journal: "
                                                << dir.Listing();
}

struct Outcome {
  std::string name;
  ProcessResult end;
  long long ms = 0;
  std::string err;
};

// Starts every program at once: each waits on a shared lock of a gate file
// that this process holds, and all are let go together.
std::vector<Outcome> RunTogether(const TempDir& dir,
                                 const std::vector<Program>& programs) {
  TempDir gate_dir;
  std::string gate = gate_dir.File("gate");
  WriteFileBytes(gate, "");
  int gate_fd = open(gate.c_str(), O_RDONLY | O_CLOEXEC);
  flock(gate_fd, LOCK_EX);
  std::vector<std::unique_ptr<ChildProcess>> running;
  for (const Program& p : programs) {
    running.push_back(std::make_unique<ChildProcess>());
    running.back()->Start(InDir(
        dir.path(),
        {"/bin/sh", "-c",
         "exec 9<\"$1\" && flock -s 9 && exec 9<&- && exec \"$2\"", "sh",
         gate, ProgramPath(p.name)}));
    running.back()->Send(p.input);
    running.back()->CloseInput();
  }
  usleep(150000);  // every gate is waiting
  long long start = NowMs();
  flock(gate_fd, LOCK_UN);
  close(gate_fd);
  std::vector<Outcome> outcomes;
  for (std::size_t i = 0; i < programs.size(); ++i) {
    Outcome o;
    o.name = programs[i].name;
    o.end = running[i]->Wait(10000);
    o.ms = NowMs() - start;
    o.err = running[i]->err();
    outcomes.push_back(o);
  }
  return outcomes;
}

// Empty when the round ended as it must.
std::string RoundProblems(const TempDir& dir,
                          const std::vector<Outcome>& outcomes) {
  std::string problems;
  for (const Outcome& o : outcomes) {
    bool done = o.end.exit_code == 0 && o.err.empty();
    bool refused = o.end.exit_code == 99 &&
                   ReportProblems(o.err, "61", o.name).empty();
    if (!done && !refused)
      problems += o.name + " ended with exit " +
                  std::to_string(o.end.exit_code) + " signal " +
                  std::to_string(o.end.term_signal) + ": " + Escaped(o.err) +
                  "\n";
    if (o.ms > (refused ? kLimitMs : kDoneLimitMs))
      problems += o.name + (refused ? " was refused after " : " took ") +
                  std::to_string(o.ms) + " ms\n";
  }
  std::string bytes = ReadFileBytes(dir.File());
  if (bytes.empty()) return problems + "tunez.dat is empty or missing\n";
  std::string integrity = IntegrityCheck(dir.File());
  if (integrity != "ok") problems += "integrity: " + integrity + "\n";
  problems += ShapeProblems(Items(dir.File()));
  Listing listing = ListWithTlist(dir.path());
  if (listing.exit_code != 0)
    problems += "TLIST afterwards: " + Escaped(listing.err) + "\n";
  return problems;
}

struct Group {
  std::vector<int> programs;  // indexes into kPrograms
  bool after_kill;
};

std::string GroupName(const testing::TestParamInfo<Group>& info) {
  std::string name = info.param.after_kill ? "AfterKill" : "";
  for (int i : info.param.programs) name += std::string("_") + kPrograms[i].name;
  return name;
}

class StartTogether : public testing::TestWithParam<Group> {};

TEST_P(StartTogether, EachDoneOrRefusedAndTheFileSound) {
  int rounds = CountFromEnv("CATALOGUE_TOGETHER_ROUNDS", 4);
  std::vector<Program> programs;
  for (int i : GetParam().programs) programs.push_back(kPrograms[i]);
  int refused = 0;
  bool readers_only = true;
  for (const Program& p : programs)
    readers_only = readers_only && p.name[1] == 'L';  // TLIST, TLIST2
  for (int round = 0; round < rounds; ++round) {
    TempDir dir;
    bool two_inits = programs.size() == 2 &&
                     std::string(programs[0].name) == "TINIT" &&
                     std::string(programs[1].name) == "TINIT";
    if (GetParam().after_kill || !two_inits || round % 2 == 1)
      MakeShelf(dir);  // else two TINITs in an empty directory
    if (GetParam().after_kill) KillUpdaterAfterFiveAdds(dir);
    ASSERT_FALSE(HasFatalFailure());
    std::vector<Outcome> outcomes = RunTogether(dir, programs);
    for (const Outcome& o : outcomes) refused += o.end.exit_code == 99;
    if (readers_only) {
      // Readers share with each other at every moment.
      for (const Outcome& o : outcomes)
        EXPECT_EQ(0, o.end.exit_code) << o.name << ", round " << round << ": "
                                      << Escaped(o.err);
    }
    std::string problems = RoundProblems(dir, outcomes);
    ASSERT_EQ("", problems) << "round " << round << "; files: "
                            << dir.Listing();
  }
  std::printf("%d rounds, %d refusals with 61\n", rounds, refused);
}

std::vector<Group> AllGroups() {
  std::vector<Group> groups;
  for (bool after_kill : {false, true}) {
    for (int a = 0; a < 6; ++a)
      for (int b = a; b < 6; ++b) groups.push_back({{a, b}, after_kill});
    groups.push_back({{4, 4, 4}, after_kill});
    groups.push_back({{4, 5, 4}, after_kill});
    groups.push_back({{1, 2, 3}, after_kill});
    groups.push_back({{0, 1, 4}, after_kill});
    groups.push_back({{0, 4, 5}, after_kill});
    groups.push_back({{2, 3, 5}, after_kill});
  }
  return groups;
}

INSTANTIATE_TEST_SUITE_P(Groups, StartTogether, testing::ValuesIn(AllGroups()),
                         GroupName);

// An updater that holds the file after more than three changes (its log in
// use): a program that wants the file is refused after its second, not two.
TEST(RefusedOpen, WaitsOneSecondWhileAnUpdaterHoldsTheFile) {
  TempDir dir;
  MakeShelf(dir);
  ChildProcess tunez;
  ASSERT_TRUE(StartAddingUpdater(tunez, dir.path(), 5, "HELD"));
  std::string before = ReadFileBytes(dir.File());
  for (const char* name : {"TLIST", "TUNEZCHG", "TINIT"}) {
    long long start = NowMs();
    ProcessResult run = RunProgram(dir.path(), name, "", 10000);
    long long ms = NowMs() - start;
    EXPECT_EQ(99, run.exit_code) << name;
    EXPECT_EQ("", ReportProblems(run.err, "61", name)) << name;
    EXPECT_GE(ms, 950) << name;
    EXPECT_LE(ms, kLimitMs) << name;
  }
  EXPECT_EQ(before, ReadFileBytes(dir.File())) << "a refused open wrote";
  tunez.Send("N\r");
  EXPECT_EQ(0, tunez.Wait(10000).exit_code);
}

}  // namespace
