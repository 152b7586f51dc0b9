/*
 * Makes a uniquely named folder, creates subfolders in it on request and deletes the whole tree on
 * destruction, where errors are dropped.
 */
#include "work_dir.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "fail.h"

namespace bench {

WorkDir::WorkDir(const char* parent) {
  std::string pattern = std::string(parent ? parent : WORK_ROOT) + "/bench-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable, null-terminated copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr)
    Fail("cannot make a folder like " + pattern + ": " + std::strerror(errno));
  // Absolute, so a later change of working directory cannot misdirect the removal.
  path_ = std::filesystem::absolute(name.data()).string();
}

WorkDir::~WorkDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string WorkDir::Sub(const std::string& name) const {
  std::string sub = path_ + "/" + name;
  std::error_code error;
  std::filesystem::create_directories(sub, error);
  if (error) Fail("cannot make " + sub + ": " + error.message());
  return sub;
}

}  // namespace bench
