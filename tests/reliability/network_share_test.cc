// A catalogue on a filesystem that is not local, reached as two machines
// reach a network share: two FUSE mounts (bindfs) of one directory, each
// with its own view of the file, used in turn. The programs depend only on
// the file's byte-range locks and its journal: never a log or a -shm index
// beside it, not even after a kill or for a catalogue an earlier version
// left in log mode; the catalogue stays sound and holds every item.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "catalogue_rows.h"
#include "escaped.h"
#include "catalogue_state.h"
#include "left_by_a_kill.h"
#include "run_program.h"
#include "small_disk.h"
#include "temp_dir.h"

using harness::Escaped;
using harness::ProcessResult;
using harness::RunProgram;

namespace {

constexpr long kFuseMagic = 0x65735546;

// The shared directory and two machines' mounts of it, in a mount
// namespace of this process only. Empty, or why not.
std::string MountTwice(const TempDir& dir, const std::string& shared,
                       const std::string (&machines)[2]) {
  if (geteuid() != 0) return "not running as root";
  if (std::system("command -v bindfs >/dev/null 2>&1") != 0)
    return "bindfs is not installed";
  if (access("/dev/fuse", R_OK | W_OK) != 0) return "no /dev/fuse";
  if (std::string why = OwnMounts(); !why.empty()) return why;
  (void)dir;
  for (const std::string& at : machines) {
    std::string command = "bindfs '" + shared + "' '" + at + "'";
    if (std::system(command.c_str()) != 0) return "bindfs failed";
    struct statfs kind;
    if (statfs(at.c_str(), &kind) != 0 || kind.f_type != kFuseMagic)
      return "the mount is not a FUSE filesystem";
  }
  return "";
}

class NetworkShare : public testing::Test {
 protected:
  void SetUp() override {
    shared_ = dir_.path() + "/shared";
    machines_[0] = dir_.path() + "/first";
    machines_[1] = dir_.path() + "/second";
    for (const std::string& d : {shared_, machines_[0], machines_[1]})
      mkdir(d.c_str(), 0755);
    std::string why = MountTwice(dir_, shared_, machines_);
    if (!why.empty()) {
      std::printf("cannot mount a FUSE share (%s): test not run\n", why.c_str());
      GTEST_SKIP() << "cannot mount a FUSE share: " << why;
    }
    mounted_ = true;
  }

  void TearDown() override {
    if (!mounted_) return;
    for (const std::string& at : machines_) umount2(at.c_str(), MNT_DETACH);
  }

  // Runs `program` on machine `m`: it ends with 0.
  ProcessResult On(int m, const char* program, const std::string& input) {
    ProcessResult run = RunProgram(machines_[m], program, input.c_str(), 20000);
    EXPECT_EQ(0, run.exit_code) << program << " on machine " << m << ": "
                                << Escaped(run.err);
    return run;
  }

  // Only tunez.dat, and at most an emptied journal, in the shared folder;
  // the catalogue sound with `items` items, seed included.
  void ExpectSound(std::size_t items, const char* after) {
    SCOPED_TRACE(after);
    bool stale = false;
    EXPECT_EQ("", FilesBesideCatalogue(shared_, &stale));
    std::string file = shared_ + "/tunez.dat";
    EXPECT_EQ("ok", IntegrityCheck(file));
    std::vector<std::string> rows = Items(file);
    EXPECT_EQ(items, rows.size());
    EXPECT_EQ("", ShapeProblems(rows));
    EXPECT_EQ(std::string(1, '\1') + '\1', ReadFileBytes(file).substr(18, 2));
  }

  TempDir dir_;
  std::string shared_;
  std::string machines_[2];
  bool mounted_ = false;
};

TEST_F(NetworkShare, TwoMachinesInTurnKeepTheCatalogueSound) {
  On(0, "TINIT", "");
  ExpectSound(1, "TINIT");
  std::string adds;
  for (int i = 0; i < 6; ++i)
    adds += "TITLE " + std::to_string(i) + "\rCD\rARTIST\ry\r";
  On(1, "TUNEZ", adds + "\r");
  ExpectSound(7, "six adds on the second machine");
  EXPECT_NE(std::string::npos, On(0, "TLIST", "").out.find("RECORD COUNT: 00006"));
  On(0, "TUNEZCHG", "TITLE 2\rY\r2\rLP\r0\r");
  On(1, "TUNEZDEL", "TITLE 4\ry\r");
  ExpectSound(6, "a change on the first machine, a delete on the second");
  EXPECT_EQ(ItemText(3, "TITLE 2", "LP", "ARTIST"),
            Items(shared_ + "/tunez.dat")[3]);

  // A run killed in the middle of a change on one machine; the other
  // machine's listing rolls it back.
  ASSERT_TRUE(LeaveHotJournal(machines_[0] + "/tunez.dat", 200));
  EXPECT_NE(std::string::npos, On(1, "TLIST2", "").out.find("RECORD COUNT: 00005"));
  ExpectSound(6, "a hot journal rolled back from the other machine");
}

TEST_F(NetworkShare, EarlierVersionsLogIsFoldedInWithoutAnIndexFile) {
  On(0, "TINIT", "");
  On(0, "TUNEZ", "KEPT\rCD\rARTIST\rn\r");
  ASSERT_TRUE(LeaveEarlierVersionsLog(shared_ + "/tunez.dat", 5));
  EXPECT_NE(std::string::npos, On(1, "TLIST", "").out.find("RECORD COUNT: 00006"));
  ExpectSound(7, "an earlier version's log, listed on the other machine");
}

}  // namespace
