// tunez-move between the two kinds of catalogue, and TUNEZ_CATALOGUE as the
// programs read it.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue_kind.h"
#include "built_programs.h"
#include "child_process.h"
#include "escaped.h"

namespace {

harness::ChildOptions Move(const TestCatalogue& from, const TestCatalogue& to) {
  harness::ChildOptions options;
  options.file = harness::ProgramPath("tunez-move");
  options.argv = {"tunez-move", from.place(), to.place()};
  options.dir = from.dir().path();
  return options;
}

// Fields of every kind of byte, so that "byte for byte" means it.
const std::vector<PlacedItem> kItems = {
    {"00001", "ABBA GOLD", "CD", "ABBA"},
    {"00002", std::string("NUL\0INSIDE", 10), "\xFF\xFE", "\x1B[31m"},
    {"00007", "\xC3\x89TOILE", "LP", std::string(32, 'Z')},
};

struct MoveCase {
  const char* name;
  Kind from, to;
  bool target_made;  // TINIT ran on the target: it holds only the seed
};

class MoveCatalogue : public testing::TestWithParam<MoveCase> {};

TEST_P(MoveCatalogue, EveryItemByteForByte) {
  const MoveCase& m = GetParam();
  TestCatalogue from(m.from), to(m.to);
  from.Make(kItems);
  if (m.target_made) to.Make({});
  harness::ProcessResult r = harness::RunChild(Move(from, to), "", 60000);
  EXPECT_EQ(0, r.exit_code) << harness::Escaped(r.err);
  EXPECT_EQ("tunez-move: 4 items copied from ", r.out.substr(0, 32));
  EXPECT_EQ(from.Items(), to.Items());
  EXPECT_EQ(4u, to.Items().size());
  EXPECT_EQ("ok", to.Integrity());
  // The target is a catalogue like any other.
  EXPECT_EQ(0, to.Run("TUNEZ", "new\rcd\rx\rn\r").exit_code);
  EXPECT_EQ("00008|NEW|CD|X", to.Items().back());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MoveCatalogue,
    testing::Values(MoveCase{"FileToServer", Kind::kFile, Kind::kServer, false},
                    MoveCase{"FileToServerAfterTinit", Kind::kFile,
                             Kind::kServer, true},
                    MoveCase{"ServerToFile", Kind::kServer, Kind::kFile, false},
                    MoveCase{"ServerToFileAfterTinit", Kind::kServer,
                             Kind::kFile, true}),
    [](const auto& i) { return std::string(i.param.name); });

// A target that holds an item is left as it was; so is a source that
// cannot be opened, and no target is made for it.
TEST(MoveRefused, TargetHoldingItemsOrNoSource) {
  for (Kind to_kind : {Kind::kFile, Kind::kServer}) {
    TestCatalogue from(Kind::kFile), to(to_kind);
    from.Make(kItems);
    to.Make({{"00001", "MINE", "LP", "KEEP"}});
    std::string before = to.Snapshot();
    harness::ProcessResult r = harness::RunChild(Move(from, to), "", 60000);
    EXPECT_EQ(1, r.exit_code);
    EXPECT_NE(std::string::npos, r.err.find("already holds items; nothing copied"))
        << harness::Escaped(r.err);
    EXPECT_EQ(before, to.Snapshot());

    TestCatalogue none(Kind::kFile), target(to_kind);
    r = harness::RunChild(Move(none, target), "", 60000);
    EXPECT_EQ(1, r.exit_code);
    EXPECT_NE(std::string::npos, r.err.find("file status 35; nothing copied"))
        << harness::Escaped(r.err);
    if (to_kind == Kind::kFile)
      EXPECT_EQ("", target.dir().Listing());
    else
      EXPECT_EQ(std::vector<std::string>{"<no listem>"}, target.Items());
  }
}

// TUNEZ_CATALOGUE unset or empty: tunez.dat here; any other value that is
// no URI: that file, relative to the current directory.
TEST(CataloguePlace, FromTheEnvironment) {
  struct Place {
    std::vector<std::string> env;
    const char* file;     // where the catalogue is made, in the directory
    const char* listing;  // what the directory then holds
  };
  for (const Place& p :
       {Place{{}, "tunez.dat", "sub tunez.dat"},
        Place{{"TUNEZ_CATALOGUE="}, "tunez.dat", "sub tunez.dat"},
        Place{{"TUNEZ_CATALOGUE=music.dat"}, "music.dat", "music.dat sub"},
        Place{{"TUNEZ_CATALOGUE=sub/cat.dat"}, "sub/cat.dat", "sub"}}) {
    SCOPED_TRACE(p.file);
    TempDir dir;
    mkdir(dir.File("sub").c_str(), 0755);
    for (const char* program : {"TINIT", "TUNEZ"}) {
      harness::ChildOptions options;
      options.file = harness::ProgramPath(program);
      options.argv = {program};
      options.dir = dir.path();
      options.env = p.env;
      harness::ProcessResult r =
          harness::RunChild(options, "abba\rcd\rabba\rn\r", 20000);
      EXPECT_EQ(0, r.exit_code) << harness::Escaped(r.err);
    }
    EXPECT_EQ((std::vector<std::string>{"00000|<0>|<0>|<0>", "00001|ABBA|CD|ABBA"}),
              Items(dir.File(p.file)));
    EXPECT_EQ(p.listing, dir.Listing());
  }
}

}  // namespace
