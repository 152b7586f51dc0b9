/*
 * Gives a test a scratch directory and helpers that read and write whole files. Both helpers open
 * in binary mode, so bytes pass unchanged, and File only builds a path without touching the disk.
 */
#include "temp_dir.h"

#include <dirent.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

TempDir::TempDir() {
  // mkdtemp writes the chosen name over the X's, so this has to be a writable array, not a pointer
  // to a literal.
  char pattern[] = "/tmp/catalogue-test-XXXXXX";
  const char* made = mkdtemp(pattern);
  path_ = made ? made : "/tmp";
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have taken away permissions; give them back first.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::File(const char* name) const {
  return path_ + "/" + name;
}

std::string TempDir::Listing() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_))
    names.push_back(entry.path().filename().string());
  // The iterator promises no order; sorting lets a test compare the result with one fixed string,
  // such as "a b".
  std::sort(names.begin(), names.end());
  std::string out;
  for (const auto& name : names) out += (out.empty() ? "" : " ") + name;
  return out;
}

std::string ReadFileBytes(const std::string& path) {
  // A FIFO or a directory would block or fail; it has no bytes to compare.
  std::error_code ignored;
  // A path that does not exist gives this text too, not an empty string.
  if (!std::filesystem::is_regular_file(path, ignored)) return "<not a file>";
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
