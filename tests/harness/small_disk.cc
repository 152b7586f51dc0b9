/*
 * Mounts a size-limited tmpfs over a directory and fills it until writes fail. The constructor
 * detaches the process's mounts first, so the new one stays out of other namespaces. Failures
 * travel as text, where an empty string means success.
 */
#include "small_disk.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

std::string Errno(const char* doing) {
  return std::string(doing) + ": " + std::strerror(errno);
}

}  // namespace

std::string OwnMounts() {
  if (geteuid() != 0) return "not running as root";
  if (unshare(CLONE_NEWNS) != 0) return Errno("unshare(CLONE_NEWNS)");
  // The new namespace can still share mount events with the old one; without this recursive change
  // the tmpfs could propagate back.
  if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return Errno("making mounts private");
  return "";
}

SmallDisk::SmallDisk(const std::string& dir, const char* size) : dir_(dir) {
  std::string why = OwnMounts();
  if (why.empty() &&
      mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
            (std::string("size=") + size + ",mode=0755").c_str()) != 0)
    why = Errno("mount -t tmpfs");
  if (!why.empty()) why_ = "cannot mount a small tmpfs: " + why;
}

SmallDisk::~SmallDisk() {
  // MNT_DETACH lets the unmount succeed even while files there are open.
  if (mounted()) umount2(dir_.c_str(), MNT_DETACH);
}

// Ever smaller writes take the last bytes a larger one could not.
std::string FillUp(const std::string& dir, long room) {
  std::string filler = dir + "/filler";
  int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) return "cannot make " + filler + ": " + std::strerror(errno);
  std::string block(1 << 16, 'x');
  for (std::size_t size = block.size(); size > 0; size /= 2)
    while (write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
    }
  // With room 4096, a filler of 1048576 bytes is cut to 1044480; one no larger than room is
  // emptied.
  struct stat st;
  bool given_back =
      room <= 0 ||
      (fstat(fd, &st) == 0 &&
       ftruncate(fd, st.st_size > room ? st.st_size - room : 0) == 0);
  // The message is built before close(), which may change errno.
  std::string why = given_back ? "" : "cannot give room back on " + dir +
                                          ": " + std::strerror(errno);
  close(fd);
  return why;
}
