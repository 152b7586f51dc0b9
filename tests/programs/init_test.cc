// TINIT as a user runs it: a fresh catalogue holding only the seed item.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "built_programs.h"
#include "catalogue_rows.h"
#include "file_holder.h"
#include "file_report.h"
#include "run_program.h"
#include "temp_dir.h"

using harness::ProcessResult;
using harness::RunProgram;

namespace {

// A row is number, title, package and artist between bars, so this is item 00000 alone.
const std::vector<std::string> kSeedOnly = {"00000|<0>|<0>|<0>"};

// These checks don't stop the test, so the caller still looks at the file after a mismatch here.
void ExpectSilentSuccess(const ProcessResult& r) {
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ("", r.out);
  EXPECT_EQ("", r.err);
}

TEST(Tinit, CreatesTheSeedItemInAFreshDirectory) {
  TempDir dir;
  ExpectSilentSuccess(RunProgram(dir.path(), "TINIT", ""));
  EXPECT_EQ(kSeedOnly, Items(dir.File()));
  // The listing must be this one name, so a leftover working file beside the catalogue fails the
  // test too.
  EXPECT_EQ("tunez.dat", dir.Listing());
}

// A file far larger than any catalogue (300 MiB, sparse) is read through a
// block at a time and replaced when it is not one: never "30" for its size,
// and in a data limit far below its size. Its head is nothing, another
// SQLite file's, or a catalogue's with nothing behind it.
TEST(Tinit, ReplacesAFileOver256MiBReadThroughInLittleMemory) {
  std::string catalogue_head;
  {
    TempDir made;
    ExpectSilentSuccess(RunProgram(made.path(), "TINIT", ""));
    // A real catalogue is made just to borrow its first 100 bytes, the length of an SQLite
    // database header.
    catalogue_head = ReadFileBytes(made.File()).substr(0, 100);
  }
  std::string foreign_head = catalogue_head;
  // The application id is the four-byte big-endian number at offset 68 of the SQLite header; only
  // its first byte is cleared, so the rest still reads as a catalogue's header.
  foreign_head[68] = 0;  // another application id
  for (const std::string& head : {std::string(), foreign_head, catalogue_head}) {
    SCOPED_TRACE(head.empty() ? "zeros" : head == foreign_head ? "foreign" : "ours");
    TempDir dir;
    WriteFileBytes(dir.File(), head);
    // Growing the file this way adds a range that reads as zeros, so the empty head gives a file
    // of nothing but zeros, 314572800 bytes long.
    ASSERT_EQ(0, truncate(dir.File().c_str(), 300LL * 1024 * 1024));
#if defined(__SANITIZE_ADDRESS__)
    const char* limit = "--data=unlimited";  // the sanitizer needs its own
#else
    // 33554432 bytes is 32 MiB, less than a ninth of the file, so holding the whole file in memory
    // would fail here.
    const char* limit = "--data=33554432";
#endif
    // prlimit sets the limit and then runs TINIT under it, so the test process itself is not held
    // to it.
    std::string command = "cd '" + dir.path() + "' && /usr/bin/prlimit " +
                          limit + " '" + harness::ProgramPath("TINIT") +
                          "' </dev/null";
    int status = std::system(command.c_str());
    // std::system returns a wait status, not an exit code: on Linux an exit code of 1 arrives as
    // 256, hence the macros.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(kSeedOnly, Items(dir.File()));
    EXPECT_EQ("tunez.dat", dir.Listing());
  }
}

// The second run starts from a catalogue with added items, the third from one that already holds
// only the seed.
TEST(Tinit, EmptiesACatalogueAndGivesTheSameCatalogueTwice) {
  TempDir dir;
  ExpectSilentSuccess(RunProgram(dir.path(), "TINIT", ""));
  PlaceItem(dir.File(), "00001", "ABBA GOLD", "CD", "ABBA");
  PlaceItem(dir.File(), "00002", "BAD", "LP", "MICHAEL JACKSON");
  ExpectSilentSuccess(RunProgram(dir.path(), "TINIT", ""));
  EXPECT_EQ(kSeedOnly, Items(dir.File()));
  ExpectSilentSuccess(RunProgram(dir.path(), "TINIT", ""));
  EXPECT_EQ(kSeedOnly, Items(dir.File()));
  EXPECT_EQ("ok", IntegrityCheck(dir.File()));
}

TEST(Tinit, ReplacesAFileThatIsNotACatalogue) {
  // The last text is 15 bytes, one short of the 16-byte signature that opens an SQLite file, which
  // ends in a NUL.
  const char* contents[] = {"", "just some text\n", "SQLite format 3"};
  for (const char* content : contents) {
    TempDir dir;
    WriteFileBytes(dir.File(), content);
    ExpectSilentSuccess(RunProgram(dir.path(), "TINIT", ""));
    EXPECT_EQ(kSeedOnly, Items(dir.File())) << content;
  }
  TempDir dir;
  ExecSql(dir.File(), "CREATE TABLE notes(x); INSERT INTO notes VALUES(1);");
  ExpectSilentSuccess(RunProgram(dir.path(), "TINIT", ""));
  EXPECT_EQ(kSeedOnly, Items(dir.File()));
}

TEST(Tinit, ReadOnlyFileOrDirectoryIsRefusedAndLeftAlone) {
  TempDir dir;
  ExpectSilentSuccess(RunProgram(dir.path(), "TINIT", ""));
  PlaceItem(dir.File(), "00001", "KEEP ME", "CD", "");
  std::string before = ReadFileBytes(dir.File());
  // The directory still lets files be replaced here, so the refusal has to come from the file's
  // own mode.
  chmod(dir.File().c_str(), 0444);
  ExpectReport(RunProgram(dir.path(), "TINIT", ""), "37", "TINIT");
  EXPECT_EQ(before, ReadFileBytes(dir.File()));

  chmod(dir.File().c_str(), 0644);
  // Now the reverse: the file is writable, but no entry in its directory can be created or
  // removed.
  chmod(dir.path().c_str(), 0555);
  ExpectReport(RunProgram(dir.path(), "TINIT", ""), "37", "TINIT");
  // Without write permission back on the directory, nothing in it could be removed afterwards.
  chmod(dir.path().c_str(), 0755);
  EXPECT_EQ(before, ReadFileBytes(dir.File()));

  // With no file to open, the failure is in creating one, and the status is still 37.
  TempDir empty;
  chmod(empty.path().c_str(), 0555);
  ExpectReport(RunProgram(empty.path(), "TINIT", ""), "37", "TINIT");
  chmod(empty.path().c_str(), 0755);
  EXPECT_EQ("", empty.Listing());
}

TEST(Tinit, RefusedWhileAnotherProgramHoldsTheCatalogue) {
  TempDir dir;
  ExpectSilentSuccess(RunProgram(dir.path(), "TINIT", ""));
  PlaceItem(dir.File(), "00001", "KEEP ME", "CD", "");
  std::string before = ReadFileBytes(dir.File());
  {
    FileHolder reader(dir.File(), catalogue::KeyedFile::Mode::kInput);
    // Without the hold TINIT would empty the catalogue, so the test stops here if the reader
    // didn't get it.
    ASSERT_TRUE(reader.holding());
    ExpectReport(RunProgram(dir.path(), "TINIT", ""), "61", "TINIT");
  }
  EXPECT_EQ(before, ReadFileBytes(dir.File()));
}

}  // namespace
