// The directory that a path names its file in: where a new catalogue is
// made and whose write permission an open looks at.
#include <gtest/gtest.h>

#include <string>

#include "file/file_directory_of.h"

namespace catalogue {
namespace {

TEST(DirectoryOf, EachFormOfPath) {
  const std::string longest(sizeof(DirectoryPath) - 1, 'd');
  struct Case {
    std::string path;
    bool fits;
    std::string directory;
  };
  const Case cases[] = {
      {"tunez.dat", true, "."},
      {"/tunez.dat", true, "/"},
      {"/home/user/tunez.dat", true, "/home/user"},
      {"music/tunez.dat", true, "music"},
      {longest + "/tunez.dat", true, longest},
      {longest + "d/tunez.dat", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.substr(0, 40));
    DirectoryPath dir;
    ASSERT_EQ(c.fits, DirectoryOf(c.path.c_str(), dir));
    if (c.fits) {
      EXPECT_EQ(c.directory, std::string(dir));
    }
  }
}

}  // namespace
}  // namespace catalogue
