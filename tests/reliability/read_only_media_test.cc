// Every program on read-only media (a read-only mount) holding a catalogue
// with each kind of side file a run can leave: none, a journal emptied by
// a run killed between changes, a hot journal of a run killed in the middle
// of a change, the log of an earlier version. Nothing can be written there,
// so whatever needs a write is "37" at the open; the listings show what
// needs no recovery. No byte of any file changes.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <tuple>

#include "catalogue_rows.h"
#include "escaped.h"
#include "left_by_a_kill.h"
#include "run_program.h"
#include "small_disk.h"
#include "temp_dir.h"

using harness::Escaped;
using harness::ProcessResult;
using harness::RunProgram;

namespace {

struct SideFile {
  const char* name;
  void (*make)(const TempDir& dir);
  const char* reader_status;  // "" for a listing shown in full
};

const SideFile kSideFiles[] = {
    {"NoSideFile", [](const TempDir&) {}, ""},
    {"EmptiedJournal",
     [](const TempDir& d) {
       WriteFileBytes(d.File("tunez.dat-journal"), std::string(512, '\0'));
     },
     ""},
    {"HotJournal",
     [](const TempDir& d) { ASSERT_TRUE(LeaveHotJournal(d.File(), 300)); },
     "37"},
    {"EarlierVersionsLog",
     [](const TempDir& d) { ASSERT_TRUE(LeaveEarlierVersionsLog(d.File(), 5)); },
     "37"},
};

struct Program {
  const char* name;
  const char* input;
  bool reader;
};
const Program kPrograms[] = {
    {"TINIT", "", false},           {"TUNEZ", "", false},
    {"TUNEZCHG", "A\rN\rY\r", false}, {"TUNEZDEL", "A\rN\rY\r", false},
    {"TLIST", "", true},            {"TLIST2", "", true},
};

void PrintTo(const SideFile& s, std::ostream* os) { *os << s.name; }
void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

// Makes `dir` read-only media: bound onto itself, read-only, in a mount
// namespace of this process only. Empty, or why not.
std::string MakeReadOnly(const TempDir& dir) {
  if (std::string why = OwnMounts(); !why.empty()) return why;
  const char* at = dir.path().c_str();
  if (mount(at, at, nullptr, MS_BIND, nullptr) != 0 ||
      mount(nullptr, at, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
    return std::string("read-only bind mount: ") + std::strerror(errno);
  return "";
}

// Each file's name, size and bytes.
std::string Files(const TempDir& dir) {
  std::string state = dir.Listing();
  for (const char* name : {"tunez.dat", "tunez.dat-journal", "tunez.dat-wal",
                           "tunez.dat-shm"})
    state += std::string("\n") + name + " " +
             std::to_string(std::hash<std::string>()(ReadFileBytes(dir.File(name))));
  return state;
}

class ReadOnlyMedia
    : public testing::TestWithParam<std::tuple<SideFile, Program>> {};

TEST_P(ReadOnlyMedia, ThirtySevenOrShownAndNothingChanged) {
  const SideFile& side = std::get<0>(GetParam());
  const Program& program = std::get<1>(GetParam());
  TempDir dir;
  MakeCatalogue(dir, {{"00001", "ABBEY ROAD", "LP", "BEATLES"},
                      {"00002", "BLUE", "CD", "JONI MITCHELL"}});
  side.make(dir);
  ASSERT_FALSE(HasFatalFailure());
  std::string before = Files(dir);
  std::string why = MakeReadOnly(dir);
  if (!why.empty()) {
    std::printf("cannot make read-only media (%s): test not run\n", why.c_str());
    GTEST_SKIP() << why;
  }
  ProcessResult run = RunProgram(dir.path(), program.name, program.input, 10000);
  std::string after = Files(dir);
  umount2(dir.path().c_str(), MNT_DETACH);
  ASSERT_FALSE(run.timed_out);
  std::string status = program.reader ? side.reader_status : "37";
  if (status.empty()) {
    EXPECT_EQ(0, run.exit_code) << Escaped(run.err);
    EXPECT_NE(std::string::npos, run.out.find("RECORD COUNT: 00002"))
        << Escaped(run.out);
  } else {
    EXPECT_EQ(99, run.exit_code);
    std::string first = "KFE0002: File status " + status + " on C:TUNEZ.DAT\r\n";
    EXPECT_EQ(Escaped(first), Escaped(run.err.substr(0, first.size())));
    EXPECT_EQ("", Escaped(run.out));
  }
  EXPECT_EQ(before, after);
}

INSTANTIATE_TEST_SUITE_P(
    EachSideFile, ReadOnlyMedia,
    testing::Combine(testing::ValuesIn(kSideFiles), testing::ValuesIn(kPrograms)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "_" +
             std::get<1>(info.param).name;
    });

}  // namespace
