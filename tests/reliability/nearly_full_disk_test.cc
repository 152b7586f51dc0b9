// A disk with about 40 KiB left takes items one by one until the catalogue
// itself can grow no more: the journal beside the file is kept small, so
// only a really full disk ends an add with "24", every earlier item kept.
// A disk with no free byte at all, after a run was killed in the middle of
// a change, still shows every item and takes a delete: the recovery writes
// only in place.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "built_programs.h"
#include "catalogue_rows.h"
#include "catalogue_state.h"
#include "escaped.h"
#include "child_process.h"
#include "report_text.h"
#include "left_by_a_kill.h"
#include "run_program.h"
#include "screen_text.h"
#include "small_disk.h"
#include "temp_dir.h"

using harness::ChildProcess;
using harness::CountOf;
using harness::InDir;
using harness::ProcessResult;
using harness::ProgramPath;
using harness::ReportProblems;

namespace {

constexpr unsigned long long kLeft = 40 * 1024;
constexpr int kMinimumAdds = 15;

unsigned long long FreeBytes(const std::string& path) {
  struct statvfs fs;
  if (statvfs(path.c_str(), &fs) != 0) return 0;
  return static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
}

std::vector<PlacedItem> Shelf() {
  std::vector<PlacedItem> shelf;
  for (int i = 1; i <= 200; ++i) {
    char number[8];
    std::snprintf(number, sizeof number, "%05d", i);
    shelf.push_back({number, std::string("SHELF TITLE ") + number, "CD",
                     "SHELF ARTIST"});
  }
  return shelf;
}

TEST(NearlyFullDisk, TakesItemsUntilReallyFull) {
  TempDir dir;
  SmallDisk disk(dir.path(), "1m");
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  std::vector<PlacedItem> shelf = Shelf();
  MakeCatalogue(dir, shelf);
  unsigned long long free_now = FreeBytes(dir.path());
  ASSERT_GT(free_now, kLeft);
  WriteFileBytes(dir.File("filler"), std::string(free_now - kLeft, 'x'));
  std::printf("%llu bytes free beside a catalogue of %zu bytes\n",
              FreeBytes(dir.path()), ReadFileBytes(dir.File()).size());

  ChildProcess tunez;
  ASSERT_TRUE(tunez.Start(InDir(dir.path(), {ProgramPath("TUNEZ")})));
  std::string input;
  for (int i = 0; i < 2000; ++i) input += "ADDED TITLE\rLP\rADDED ARTIST\rY\r";
  tunez.Send(input);
  ProcessResult end = tunez.Wait(60000);
  int added = CountOf(tunez.out(), "ADD ANOTHER MUSIC RECORD (Y/N)?");
  unlink(dir.File("filler").c_str());  // room for the checks' own files
  std::vector<std::string> items = Items(dir.File());
  std::string integrity = IntegrityCheck(dir.File());
  std::printf("%d items added before the disk was full; %s\n", added,
              dir.Listing().c_str());
  ASSERT_FALSE(end.timed_out);
  EXPECT_EQ(99, end.exit_code);
  EXPECT_EQ("", ReportProblems(tunez.err(), "24", "TUNEZ"));
  EXPECT_EQ("ok", integrity);
  EXPECT_EQ(shelf.size() + 1 + static_cast<std::size_t>(added), items.size());
  EXPECT_EQ("", ShapeProblems(items));
  // An item takes about 280 bytes in the file and its two key orders, but a
  // change that splits pages needs room for up to ten of them in its log
  // or journal: what is left when that no longer fits is really full.
  EXPECT_GE(added, kMinimumAdds);
}

// A run killed in the middle of a change, then a disk with no free byte:
// both listings show the items as they were before that change, and a
// delete takes its item away.
TEST(NearlyFullDisk, FullAfterAKillStillListsAndDeletes) {
  TempDir dir;
  SmallDisk disk(dir.path(), "1m");
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  std::vector<PlacedItem> shelf = Shelf();
  MakeCatalogue(dir, shelf);
  ASSERT_TRUE(LeaveHotJournal(dir.File(), 300));
  ASSERT_EQ("", FillUp(dir.path()));
  ASSERT_EQ(0u, FreeBytes(dir.path()));
  std::string listing = dir.Listing();
  const char* steps[][2] = {{"TLIST", ""},
                            {"TLIST2", ""},
                            {"TUNEZDEL", "SHELF TITLE 00007\ry\r"}};
  for (const auto& step : steps) {
    ProcessResult run = harness::RunProgram(dir.path(), step[0], step[1], 20000);
    EXPECT_EQ(0, run.exit_code) << step[0] << " on a full disk after a kill ("
                                << listing << "): " << harness::Escaped(run.err);
    if (std::string(step[0]) != "TUNEZDEL") {
      EXPECT_NE(std::string::npos, run.out.find("RECORD COUNT: 00200"))
          << step[0] << " did not show every item";
    }
  }
  unlink(dir.File("filler").c_str());
  std::vector<std::string> items = Items(dir.File());
  std::string integrity = IntegrityCheck(dir.File());
  std::string after = dir.Listing();
  EXPECT_EQ("ok", integrity);
  EXPECT_EQ(shelf.size(), items.size());  // the seed, less the one deleted
  EXPECT_EQ("", ShapeProblems(items));
  for (const std::string& item : items)
    EXPECT_EQ(std::string::npos, item.find("SHELF TITLE 00007")) << item;
  EXPECT_EQ("tunez.dat", after) << "a side file is left";
}

}  // namespace
