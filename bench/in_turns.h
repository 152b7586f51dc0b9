// Two timings taken in turns, so that the machine's other work weighs on
// both alike: a figure of the project and a limit of this machine.
#pragma once

#include <unistd.h>

#include <chrono>
#include <functional>
#include <vector>

#include "median.h"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Medians {
  double figure, limit;
  double ratio() const { return figure / limit; }
};

// Times `figure` and `limit` in turns, after `warm_ups` untimed runs of
// both. What earlier steps wrote goes to the disk first, so that no
// write-back runs beside the timings.
inline Medians InTurns(int runs, int warm_ups,
                       const std::function<double()>& figure,
                       const std::function<double()>& limit) {
  for (int i = 0; i < warm_ups; ++i) {
    figure();
    limit();
  }
  sync();
  std::vector<double> figures, limits;
  for (int i = 0; i < runs; ++i) {
    figures.push_back(figure());
    limits.push_back(limit());
  }
  return {Median(figures), Median(limits)};
}

}  // namespace bench
