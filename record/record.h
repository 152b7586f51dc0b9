// The catalogue record LISTEM and the declaration of tunez.dat, identical in
// every program.
#pragma once

#include <cstddef>

namespace catalogue {

inline constexpr char kFileName[] = "tunez.dat";
inline constexpr std::size_t kRecordLength = 77;

// 77 bytes, no separators, no terminator. Every read fills it; every write,
// rewrite and delete takes its item from it.
struct Listem {
  char number[5];   // offset 0, prime key (key 1), unique
  char title[32];   // offset 5, key 2, duplicates allowed
  char package[8];  // offset 37, key 3, duplicates allowed
  char artist[32];  // offset 45, not a key
};
static_assert(sizeof(Listem) == kRecordLength);
static_assert(offsetof(Listem, title) == 5);
static_assert(offsetof(Listem, package) == 37);
static_assert(offsetof(Listem, artist) == 45);

enum class Key { kNumber = 1, kTitle = 2, kPackage = 3 };

struct KeyDeclaration {
  Key key;
  std::size_t offset;
  std::size_t length;
  bool duplicates;
};

// The key table, in key-number order.
inline constexpr KeyDeclaration kKeyTable[] = {
    {Key::kNumber, offsetof(Listem, number), sizeof(Listem::number), false},
    {Key::kTitle, offsetof(Listem, title), sizeof(Listem::title), true},
    {Key::kPackage, offsetof(Listem, package), sizeof(Listem::package), true},
};

inline constexpr const KeyDeclaration& Declaration(Key key) {
  return kKeyTable[static_cast<int>(key) - 1];
}

}  // namespace catalogue
