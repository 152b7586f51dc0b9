/*
 * Cuts a path at its last slash, so "a/b/c" gives "a/b".
 */
#include "file/file_directory_of.h"

#include <cstring>

namespace catalogue {

bool DirectoryOf(const char* path, DirectoryPath& dir) {
  const char* slash = std::strrchr(path, '/');
  const char* start = slash == nullptr ? "." : path;
  std::size_t n = slash == nullptr ? 1
                  : slash == path  ? 1
                                   : static_cast<std::size_t>(slash - path);
  // Equality fails too: 4095 bytes is the longest directory that leaves room for the ending zero.
  if (n >= sizeof dir) return false;
  std::memcpy(dir, start, n);
  dir[n] = '\0';
  return true;
}

}  // namespace catalogue
