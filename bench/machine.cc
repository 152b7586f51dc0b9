/*
 * Gathers the description from Linux's /proc files, uname and sysconf, as two lines of text
 * without a final newline. A CPU model or mount that is not found is reported as unknown.
 */
#include "machine.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace bench {
namespace {

std::string CpuModel() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line)) {
    if (line.rfind("model name", 0) != 0) continue;
    std::size_t colon = line.find(':');
    // Skips the colon and the space after it; the first processor listed stands for all.
    if (colon != std::string::npos) return line.substr(colon + 2);
  }
  return "unknown CPU";
}

// The mount with the longest mount point that holds `dir`.
std::string FileSystemOf(const std::string& dir) {
  std::ifstream mounts("/proc/self/mounts");
  std::string device, point, type, rest, best = "unknown file system";
  std::size_t best_length = 0;
  // getline takes the mount options and the rest, so the next pass starts on a new line.
  while (mounts >> device >> point >> type && std::getline(mounts, rest)) {
    // The character after the prefix must be a slash: /home holds /home/x but not /homework.
    bool holds = dir.rfind(point, 0) == 0 &&
                 (point == "/" || dir.size() == point.size() ||
                  dir[point.size()] == '/');
    // On equal lengths the later mount wins, as it covers the earlier one.
    if (holds && point.size() >= best_length) {
      best_length = point.size();
      best = type + " on " + device + " (" + point + ")";
    }
  }
  return best;
}

}  // namespace

std::string DescribeMachine(const std::string& dir) {
  utsname name{};
  uname(&name);
  std::ostringstream text;
  text << "Machine: " << CpuModel() << ", " << sysconf(_SC_NPROCESSORS_ONLN)
       << " cores, " << name.sysname << " " << name.release << " "
       << name.machine << "\nWork folder: " << dir << ", "
       << FileSystemOf(dir);
  return text.str();
}

}  // namespace bench
