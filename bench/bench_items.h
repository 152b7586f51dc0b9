// The items of a made-up catalogue, the same in every run: item n (1 to
// 99999) always has the same title, package type and artist. Titles are
// upper case, as the programs store them; some repeat (common titles,
// and about one item in twenty takes the title of an earlier one).
#pragma once

#include "record.h"

namespace bench {

inline constexpr int kMaxItems = 99999;

// Item n, every field space padded.
catalogue::Listem ItemAt(int n);

// Item n with fields in other scripts: accented Latin (precomposed and
// combining), Greek, Cyrillic, CJK, Korean, fullwidth letters, an emoji,
// mixed with some ASCII; the same in every run.
catalogue::Listem WorldItemAt(int n);

// An area whose title no item has; it sorts just after the title of item n.
catalogue::Listem MissingTitleAt(int n);

// A small fast generator of 64-bit values, for picking items at random.
class Random {
 public:
  explicit Random(unsigned long long seed) : state_(seed) {}
  unsigned long long Next();
  // 1 to `count`.
  int Item(int count) { return 1 + static_cast<int>(Next() % count); }

 private:
  unsigned long long state_;
};

}  // namespace bench
