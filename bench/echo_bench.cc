// Key to echo at a terminal: TUNEZ at its title prompt against the least a
// program can do (raw_echo: read one byte, write it back), each on a
// pseudo-terminal of its own, one key to each in turn. Each key is timed
// from its write on the terminal's master side to the arrival of its echo.
// Prints one markdown table: the medians, the p99s and their ratios. The
// p99 is the median of the p99s of several blocks of keys, so that one
// burst of the machine's other work does not decide it.
//   echo_bench [work folder]   (default: a new folder in the build folder)
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "built_programs.h"
#include "fail.h"
#include "median.h"
#include "result_table.h"
#include "timed_process.h"
#include "work_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWarmUpKeys = 100;
constexpr int kBlocks = 9;
constexpr int kBlockKeys = 500;
constexpr int kKeys = kBlocks * kBlockKeys;
constexpr double kMaxRatio = 1.1;
constexpr int kWaitMs = 5000;

// A program on a pseudo-terminal of its own, as its controlling terminal.
class AtTerminal {
 public:
  AtTerminal(const std::string& path, const std::string& dir) {
    int slave = -1;
    if (openpty(&master_, &slave, nullptr, nullptr, nullptr) != 0)
      bench::Fail("no pseudo-terminal");
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      ioctl(slave, TIOCSCTTY, 0);
      dup2(slave, 0);
      dup2(slave, 1);
      dup2(slave, 2);
      if (chdir(dir.c_str()) != 0) _exit(126);
      execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(slave);
    if (pid_ < 0) bench::Fail("fork failed");
  }
  ~AtTerminal() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    close(master_);
  }
  AtTerminal(const AtTerminal&) = delete;
  AtTerminal& operator=(const AtTerminal&) = delete;

  // Reads until `bytes` has arrived (after whatever came before it).
  void Await(const std::string& bytes) {
    while (seen_.find(bytes) == std::string::npos) {
      pollfd fd = {master_, POLLIN, 0};
      char buffer[256];
      if (poll(&fd, 1, kWaitMs) <= 0) bench::Fail("no echo: " + bytes);
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) bench::Fail("the program ended");
      seen_.append(buffer, static_cast<std::size_t>(n));
    }
    seen_.clear();
  }

  // Seconds from typing `key` to the arrival of `echo`.
  double Time(char key, const std::string& echo) {
    Clock::time_point start = Clock::now();
    if (write(master_, &key, 1) != 1) bench::Fail("cannot type");
    Await(echo);
    return std::chrono::duration<double>(Clock::now() - start).count();
  }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  std::string seen_;
};

// One printable key, timed, then an erase, not timed, so that the field
// never fills. `erased` is what the program echoes for the erase.
double OneKey(AtTerminal& program, const std::string& erased) {
  double seconds = program.Time('a', "a");
  program.Time('\x7f', erased);
  return seconds;
}

double P99(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t at = (values.size() * 99 + 99) / 100 - 1;
  return values[std::min(at, values.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  bench::WorkDir work(argc > 1 ? argv[1] : nullptr);
  bench::RunTimed(bench::Launch(harness::ProgramPath("TINIT"), work.path()));

  AtTerminal tunez(harness::ProgramPath("TUNEZ"), work.path());
  AtTerminal floor(harness::ProgramPath("raw_echo"), work.path());
  tunez.Await("ENTER MUSIC TITLE.\r\n");
  floor.Await("R");
  const std::string tunez_erase = "\b \b", floor_erase = "\x7f";

  std::vector<double> ours, least;
  for (int i = 0; i < kWarmUpKeys + kKeys; ++i) {
    // Each goes first every other time, so neither always meets a CPU the
    // other just woke.
    double a, b;
    if (i % 2 == 0) {
      a = OneKey(tunez, tunez_erase);
      b = OneKey(floor, floor_erase);
    } else {
      b = OneKey(floor, floor_erase);
      a = OneKey(tunez, tunez_erase);
    }
    if (i < kWarmUpKeys) continue;
    ours.push_back(a);
    least.push_back(b);
  }

  const double median = bench::Median(ours), median_floor = bench::Median(least);
  std::vector<double> block_p99, block_p99_floor;
  for (int b = 0; b < kBlocks; ++b) {
    auto from = [b](const std::vector<double>& all) {
      return std::vector<double>(all.begin() + b * kBlockKeys,
                                 all.begin() + (b + 1) * kBlockKeys);
    };
    block_p99.push_back(P99(from(ours)));
    block_p99_floor.push_back(P99(from(least)));
  }
  const double p99 = bench::Median(block_p99);
  const double p99_floor = bench::Median(block_p99_floor);
  bench::ResultTable table;
  table.AddRatio("TUNEZ key to echo, median of " + std::to_string(kKeys),
                 bench::Seconds(median),
                 bench::Seconds(median_floor) + " raw echo",
                 median / median_floor, kMaxRatio);
  table.AddRatio("TUNEZ key to echo, p99 (median of " +
                     std::to_string(kBlocks) + " blocks of " +
                     std::to_string(kBlockKeys) + ")",
                 bench::Seconds(p99), bench::Seconds(p99_floor) + " raw echo",
                 p99 / p99_floor, kMaxRatio);
  table.Print();
}
