/*
 * Turns measured figures into the rows of one markdown table. The formatters render seconds, KiB
 * and ratios as short text; the Add methods work out a ratio and a verdict where there is one, and
 * append a row of finished strings. Print then writes the rows in the order they were added, so
 * nothing appears until it is called.
 */
#include "result_table.h"

#include <cstdio>

namespace bench {
namespace {

// `format` must take exactly one double; text beyond 63 bytes is cut off.
std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Keeps about three significant digits: 5.678, 56.78 and 567.8 give 5.68, 56.8 and 568. The choice
// precedes rounding, so 9.999 shows as 10.00.
std::string Significant(double value, const char* unit) {
  const char* format = value >= 100 ? "%.0f %s" : value >= 10 ? "%.1f %s" : "%.2f %s";
  char text[64];
  std::snprintf(text, sizeof text, format, value, unit);
  return text;
}

}  // namespace

std::string Seconds(double s) {
  if (s >= 1) return Significant(s, "s");
  if (s >= 1e-3) return Significant(s * 1e3, "ms");
  return Significant(s * 1e6, "µs");
}

std::string Seconds(Series series) {
  return Seconds(series.min) + " / " + Seconds(series.median);
}

std::string Kib(double kib) { return Significant(kib / 1024, "MiB"); }

std::string Times(double ratio) { return Format("%.2f×", ratio); }

void ResultTable::AddAnchored(const std::string& figure, Series project,
                              const std::string& anchor, Series anchor_series,
                              double max_ratio, const Floor* floor) {
  // Only the ratio of medians decides the verdict; the ratio of minimums is just shown.
  double ratio = project.median / anchor_series.median;
  AddCustom(figure, Seconds(project), Seconds(anchor_series) + " " + anchor,
            Times(project.min / anchor_series.min) + " / " + Times(ratio),
            "≤ " + Format("%g", max_ratio) + "×", ratio <= max_ratio);
  // Must follow AddCustom, whose new row is the last one. Without a floor the cell stays empty.
  if (floor != nullptr)
    rows_.back().floor = Seconds(floor->series.median) + " " + floor->name +
                         ": " + Times(project.median / floor->series.median);
}

void ResultTable::AddRatio(const std::string& figure, const std::string& value,
                           const std::string& limit, double ratio,
                           double max_ratio) {
  // The unrounded ratio is compared: 1.104 against 1.1 prints 1.10× yet misses the target.
  AddCustom(figure, value, limit, Times(ratio), "≤ " + Format("%g", max_ratio) + "×",
            ratio <= max_ratio);
}

// `ratio` is already the figure divided by the bound, so 3 µs against 4 µs comes in as 0.75 and
// passes.
void ResultTable::AddBound(const std::string& figure, const std::string& value,
                           const std::string& bound, double ratio) {
  AddCustom(figure, value, bound, Times(ratio), "≤ " + bound, ratio <= 1);
}

void ResultTable::AddCustom(const std::string& figure, const std::string& value,
                            const std::string& limit, const std::string& ratio,
                            const std::string& target, bool met) {
  rows_.push_back({figure, value, limit, ratio, target, met ? "yes" : "**no**"});
}

void ResultTable::AddInfo(const std::string& figure, const std::string& value,
                          const std::string& limit, const std::string& ratio) {
  // An informative row has no target, so its verdict is a dash.
  rows_.push_back({figure, value, limit, ratio, "none", "—"});
}

void ResultTable::Print() const {
  std::printf(
      "| Figure | Project (min / median) | Anchor or limit (same rounds) | "
      "Ratio (min / median) | Target | Met | Floor (same rounds): project ÷ "
      "floor |\n");
  std::printf("|---|---:|---:|---:|---|---|---:|\n");
  for (const Row& r : rows_)
    std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", r.figure.c_str(),
                r.value.c_str(), r.limit.c_str(), r.ratio.c_str(),
                r.target.c_str(), r.met.c_str(), r.floor.c_str());
}

}  // namespace bench
