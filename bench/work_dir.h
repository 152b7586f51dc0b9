// A fresh folder for a bench's catalogues, removed at the end. By default
// it lies in the build folder, on the disk the project works on (a /tmp in
// memory would make every durable write look free).
#pragma once

#include <string>

namespace bench {

class WorkDir {
 public:
  // A new folder inside `parent`, or inside the build folder when null.
  explicit WorkDir(const char* parent = nullptr);
  ~WorkDir();  // removes the folder and all in it
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;

  const std::string& path() const { return path_; }
  // Creates the folder `name` inside (when missing) and returns its path.
  std::string Sub(const std::string& name) const;

 private:
  std::string path_;
};

}  // namespace bench
