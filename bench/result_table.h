// The one table the program bench prints: per figure the project's median,
// the limit measured in the same run, their ratio, the target, and whether
// it is met.
#pragma once

#include <string>
#include <vector>

namespace bench {

class ResultTable {
 public:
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
    std::string figure, value, limit, ratio, target, met;
  };
  std::vector<Row> rows_;
};

// "1.23 ms", "45.6 µs", "2.01 s": three significant digits.
std::string Seconds(double seconds);
// "2.31 MiB".
std::string Kib(double kib);
// "1.23×".
std::string Times(double ratio);

}  // namespace bench
