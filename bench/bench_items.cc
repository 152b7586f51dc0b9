#include "bench_items.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace bench {
namespace {

constexpr const char* kWords[] = {
    "LOVE",    "NIGHT",    "BLUE",     "HEART",   "RAIN",     "FIRE",
    "SUMMER",  "ROAD",     "DREAM",    "MOON",    "RIVER",    "GOLD",
    "WILD",    "CITY",     "DANCE",    "SONG",    "TIME",     "STAR",
    "LIGHT",   "ROCK",     "SOUL",     "TRAIN",   "WINTER",   "ANGEL",
    "SHADOW",  "OCEAN",    "MIDNIGHT", "HOME",    "LONELY",   "GARDEN",
    "THUNDER", "SILVER",   "STREET",   "MORNING", "FOREVER",  "BROKEN",
    "SWEET",   "ELECTRIC", "DESERT",   "HIGHWAY", "PARADISE", "ECHO",
    "VELVET",  "SATURDAY", "MEMORY",   "HORIZON", "CRYSTAL",  "WHISPER"};
constexpr const char* kJoiners[] = {"", "THE ", "MY ", "IN THE ", "OF "};
constexpr const char* kPackages[] = {"CD", "CD", "CD", "LP", "LP",
                                     "TAPE", "RECORD", "CD"};
constexpr const char* kFirstNames[] = {
    "ANNA", "BEN", "CARLA", "DAVID", "ELLA", "FRANK", "GRACE", "HUGO",
    "IRIS", "JACK", "KAREN", "LEON", "MAYA", "NICK", "OLGA", "PAUL"};
constexpr const char* kLastNames[] = {
    "STONE", "RIVERS", "KING", "MOORE", "BELL", "HART", "LANE", "FOX",
    "WEST", "GRAY", "NASH", "COLE", "REED", "BLAKE", "QUINN", "SHAW",
    "PRICE", "WOOD", "HILL", "MARSH"};

template <typename T, std::size_t N>
const char* Pick(const T (&list)[N], unsigned long long value) {
  return list[value % N];
}

unsigned long long Mix(unsigned long long x) {  // splitmix64
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

template <std::size_t N>
void Fill(char (&field)[N], const std::string& text) {
  std::memset(field, ' ', N);
  std::memcpy(field, text.data(), text.size() < N ? text.size() : N);
}

// One word now and then, mostly two to four; the words stop where the
// field would cut one.
std::string OwnTitle(int n) {
  Random random(Mix(static_cast<unsigned long long>(n)));
  std::string title;
  unsigned long long r = random.Next();
  int words = r % 8 == 0 ? 1 : 2 + static_cast<int>(r / 8 % 3);
  for (int i = 0; i < words; ++i) {
    std::string word = i == 0 ? "" : Pick(kJoiners, random.Next());
    word += Pick(kWords, random.Next());
    std::size_t sep = title.empty() ? 0 : 1;
    if (title.size() + sep + word.size() > sizeof(catalogue::Listem::title))
      break;
    if (sep) title += ' ';
    title += word;
  }
  return title;
}

void SetNumber(catalogue::Listem& area, int n) {
  char digits[6];
  std::snprintf(digits, sizeof digits, "%05d", n);
  std::memcpy(area.number, digits, sizeof area.number);
}

}  // namespace

unsigned long long Random::Next() {
  state_ = Mix(state_);
  return state_;
}

catalogue::Listem ItemAt(int n) {
  unsigned long long h = Mix(0x5EEDULL ^ static_cast<unsigned long long>(n));
  catalogue::Listem item;
  SetNumber(item, n);
  // One in twenty takes the title of an earlier item (a reissue, a cover).
  bool repeat = n > 1 && h % 20 == 0;
  int own = repeat ? 1 + static_cast<int>((h >> 8) % (n - 1)) : n;
  Fill(item.title, OwnTitle(own));
  Fill(item.package, Pick(kPackages, h >> 16));
  Fill(item.artist, std::string(Pick(kFirstNames, h >> 24)) + " " +
                        Pick(kLastNames, h >> 32));
  return item;
}

catalogue::Listem MissingTitleAt(int n) {
  catalogue::Listem area = ItemAt(n);
  area.title[sizeof area.title - 1] = '~';  // no generated title has one
  return area;
}

}  // namespace bench
