// The one table a bench prints: per figure the project's timing, the
// anchor (the least program that does the same work) or limit measured in
// the same rounds, their ratio, the target, whether it is met, and the
// floor timed beside them.
#pragma once

#include <string>
#include <vector>

#include "in_turns.h"

namespace bench {

// A floor timed in the same rounds as a figure and its anchor.
struct Floor {
  std::string name;
  Series series;
};

class ResultTable {
 public:
  // A figure held to `max_ratio` times its anchor, both timed in the same
  // rounds; min and median of each, met on the ratio of the medians.
  void AddAnchored(const std::string& figure, Series project,
                   const std::string& anchor, Series anchor_series,
                   double max_ratio, const Floor* floor = nullptr);
  // A figure held to `max_ratio` times a measured limit.
  void AddRatio(const std::string& figure, const std::string& value,
                const std::string& limit, double ratio, double max_ratio);
  // A figure held to an absolute bound; `ratio` is value / bound.
  void AddBound(const std::string& figure, const std::string& value,
                const std::string& bound, double ratio);
  // A figure with a target of its own wording, met or not.
  void AddCustom(const std::string& figure, const std::string& value,
                 const std::string& limit, const std::string& ratio,
                 const std::string& target, bool met);
  // A figure shown for information only, alone or beside a limit.
  void AddInfo(const std::string& figure, const std::string& value,
               const std::string& limit = "—", const std::string& ratio = "—");

  // Markdown, to standard output.
  void Print() const;

 private:
  struct Row {
    std::string figure, value, limit, ratio, target, met, floor = "—";
  };
  std::vector<Row> rows_;
};

// "1.23 ms", "45.6 µs", "2.01 s": three significant digits.
std::string Seconds(double seconds);
// "1.23 ms / 1.31 ms": the min and the median.
std::string Seconds(Series series);
// "2.31 MiB".
std::string Kib(double kib);
// "1.23×".
std::string Times(double ratio);

}  // namespace bench
