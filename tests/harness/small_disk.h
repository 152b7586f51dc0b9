// Disks of a test's own: mounts that only this test process sees, a
// small tmpfs of its own size, and a filler that leaves it as full as the
// test needs.
#pragma once

#include <string>

// Gives this process a mount namespace of its own, whose mounts reach no
// other process and go when it ends: "", or why not (not root, no
// namespaces).
std::string OwnMounts();

// A tmpfs of `size` ("64k", "4m") on the directory `dir`, in a mount
// namespace of this test process's own, so nothing is left mounted when
// the process ends; unmounted when it goes. Declared after the directory,
// so it goes first.
class SmallDisk {
 public:
  SmallDisk(const std::string& dir, const char* size);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return why_.empty(); }
  // Why it cannot be had here (not root, no namespaces), as the words of
  // a skipped test; "" when mounted.
  const std::string& why() const { return why_; }

 private:
  std::string dir_;
  std::string why_;
};

// Fills the file system of `dir` to its last byte with the file
// `dir`/filler, then gives `room` bytes of it back: "", or why it could
// not.
std::string FillUp(const std::string& dir, long room = 0);
