// Holds tunez.dat open in a child process, as another running program
// would, until the holder is destroyed.
#pragma once

#include <sys/types.h>

#include <string>

#include "keyed_file.h"

class FileHolder {
 public:
  FileHolder(const std::string& path, catalogue::KeyedFile::Mode mode);
  ~FileHolder();
  FileHolder(const FileHolder&) = delete;
  FileHolder& operator=(const FileHolder&) = delete;

  // True once the child has the file open.
  bool holding() const { return holding_; }

 private:
  int release_ = -1;
  pid_t pid_ = -1;
  bool holding_ = false;
};
