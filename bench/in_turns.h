// Timings taken in turns, so that the machine's other work weighs on all
// alike: a figure of the project, the anchor that does the same work, and
// the floor beside them, one run of each a round.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include "median.h"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The fastest and the median of a set of timings.
struct Series {
  double min = 0, median = 0;
};

// Times each of `timings` once a round, in the order given, for `rounds`
// rounds, after `warm_ups` untimed rounds. What earlier steps wrote goes to
// the disk first, so that no write-back runs beside the timings.
inline std::vector<Series> InRounds(
    int rounds, int warm_ups,
    const std::vector<std::function<double()>>& timings) {
  for (int i = 0; i < warm_ups; ++i)
    for (const auto& timing : timings) timing();
  sync();
  std::vector<std::vector<double>> taken(timings.size());
  for (int i = 0; i < rounds; ++i)
    for (std::size_t t = 0; t < timings.size(); ++t)
      taken[t].push_back(timings[t]());
  std::vector<Series> series;
  for (const std::vector<double>& values : taken)
    series.push_back({*std::min_element(values.begin(), values.end()),
                      Median(values)});
  return series;
}

struct Medians {
  double figure, limit;
  double ratio() const { return figure / limit; }
};

// Two timings in turns: the medians of a figure and of its limit.
inline Medians InTurns(int runs, int warm_ups,
                       const std::function<double()>& figure,
                       const std::function<double()>& limit) {
  std::vector<Series> s = InRounds(runs, warm_ups, {figure, limit});
  return {s[0].median, s[1].median};
}

}  // namespace bench
