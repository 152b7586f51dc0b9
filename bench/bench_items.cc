/*
 * Computes catalogue items from their number alone, so an item can be made at any time, in any
 * order, without storing the others. Mix turns the number into a 64-bit hash, whose parts choose
 * the package type and the artist's names from the word lists. OwnTitle instead draws from a
 * Random seeded with the number, as a title needs a varying count of picks. Changing a list, a
 * constant or the order of the draws changes the generated catalogues.
 */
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
// Each joiner but the empty one brings its own trailing space; the space before it comes from
// OwnTitle.
constexpr const char* kJoiners[] = {"", "THE ", "MY ", "IN THE ", "OF "};
// Repeated entries act as weights: CD fills 4 of the 8 places, so about half the items get it.
constexpr const char* kPackages[] = {"CD", "CD", "CD", "LP", "LP",
                                     "TAPE", "RECORD", "CD"};
constexpr const char* kFirstNames[] = {
    "ANNA", "BEN", "CARLA", "DAVID", "ELLA", "FRANK", "GRACE", "HUGO",
    "IRIS", "JACK", "KAREN", "LEON", "MAYA", "NICK", "OLGA", "PAUL"};
constexpr const char* kLastNames[] = {
    "STONE", "RIVERS", "KING", "MOORE", "BELL", "HART", "LANE", "FOX",
    "WEST", "GRAY", "NASH", "COLE", "REED", "BLAKE", "QUINN", "SHAW",
    "PRICE", "WOOD", "HILL", "MARSH"};

// The same kinds of fields in other scripts: precomposed and combining
// accents, Greek, Cyrillic, Japanese, Korean, Chinese, fullwidth letters,
// an emoji. None is cut by its field.
constexpr const char* kWorldWords[] = {
    "CAF\xC3\x89",                 "\xC3\x89T\xC3\x89",
    "NO\xC3\x8BL",                 "STRA\xC3\x9F" "E",
    "M\xC3\x9CNCHEN",              "S\xC3\x83O",
    "CORAZO\xCC\x81N",             "RENE\xCC\x81" "E",
    "\xCE\x9D\xCE\xA5\xCE\xA7\xCE\xA4\xCE\x91",  // Greek
    "\xD0\x9D\xD0\x9E\xD0\xA7\xD0\xAC",          // Cyrillic
    "\xE5\xA4\x9C\xE3\x81\xAE\xE6\xAD\x8C",      // Japanese
    "\xEC\x82\xAC\xEB\x9E\x91",                  // Korean
    "\xE6\x9D\xB1\xE4\xBA\xAC",                  // Chinese
    "\xEF\xBC\xB3\xEF\xBC\xAF\xEF\xBC\xAE\xEF\xBC\xA7",  // fullwidth
    "\xF0\x9F\x8E\xB5",                          // an emoji
    "BLUE",                        "NIGHT"};
// In these tables a letter A to F straight after an escape must start a new literal, as the E of
// "STRA\xC3\x9F" "E" does above, or the escape would take it in as a further hex digit.
constexpr const char* kWorldPackages[] = {
    "CD", "LP", "\xEF\xBC\xA3\xEF\xBC\xA4", "\xD0\x9B\xD0\x9F", "DISQUE",
    "\xE7\xA3\x81\xE5\xB8\xA6", "B\xC3\x84ND", "CD"};
constexpr const char* kWorldFirstNames[] = {
    "ZO\xC3\x8B", "JOS\xC3\x89", "\xC3\x85SA", "\xC5\x81UKASZ",
    "\xCE\x91\xCE\x9D\xCE\x9D\xCE\x91", "\xD0\x9E\xD0\x9B\xD0\xAC\xD0\x93\xD0\x90",
    "\xE5\xB1\xB1\xE7\x94\xB0", "\xEB\xAF\xBC\xEC\xA4\x80"};
constexpr const char* kWorldLastNames[] = {
    "M\xC3\x9CLLER", "NGUY\xE1\xBB\x84N", "\xC3\x98STER", "DVO\xC5\x98\xC3\x81K",
    "\xCE\xA0\xCE\x91\xCE\xA0\xCE\x91", "\xD0\x98\xD0\x92\xD0\x90\xD0\x9D\xD0\x9E\xD0\x92",
    "\xE8\x8A\xB1\xE5\xAD\x90", "BROWN"};

template <typename T, std::size_t N>
const char* Pick(const T (&list)[N], unsigned long long value) {
  return list[value % N];
}

unsigned long long Mix(unsigned long long x) {  // splitmix64
  // Without this addition 0 would map to 0, since shifts, XORs and products all keep it.
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

// Pads first, then copies at most N bytes, so short text ends in spaces, long text is cut at a
// byte, and no terminating zero is stored.
template <std::size_t N>
void Fill(char (&field)[N], const std::string& text) {
  std::memset(field, ' ', N);
  std::memcpy(field, text.data(), text.size() < N ? text.size() : N);
}

// One word now and then, mostly two to four; the words stop where the
// field would cut one.
template <std::size_t N>
std::string OwnTitle(int n, const char* const (&words)[N]) {
  Random random(Mix(static_cast<unsigned long long>(n)));
  std::string title;
  unsigned long long r = random.Next();
  // One title in eight gets a single word. Otherwise r / 8 drops the bits just tested and chooses
  // 2 to 4: r = 13 leaves 5, then 13 / 8 = 1 gives 2 + 1 = 3 words.
  int count = r % 8 == 0 ? 1 : 2 + static_cast<int>(r / 8 % 3);
  for (int i = 0; i < count; ++i) {
    // The first word takes no joiner and makes no draw for one.
    std::string word = i == 0 ? "" : Pick(kJoiners, random.Next());
    word += Pick(words, random.Next());
    std::size_t sep = title.empty() ? 0 : 1;
    // Stopping at a whole word also keeps a multi-byte character from being split. In the 32-byte
    // title, 26 bytes so far plus a space plus "MY RAIN" would make 34, so the title ends at 26.
    if (title.size() + sep + word.size() > sizeof(catalogue::Listem::title))
      break;
    if (sep) title += ' ';
    title += word;
  }
  return title;
}

// Item 42 becomes "00042". The sixth byte of `digits` takes snprintf's terminating zero, which is
// not copied into the record.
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
  // The XOR makes this hash differ from the plain Mix(n) that seeds the title's generator.
  unsigned long long h = Mix(0x5EEDULL ^ static_cast<unsigned long long>(n));
  catalogue::Listem item;
  SetNumber(item, n);
  // One in twenty takes the title of an earlier item (a reissue, a cover).
  bool repeat = n > 1 && h % 20 == 0;
  // The test n > 1 also keeps the remainder from dividing by zero. For n = 100 the result lies in
  // 1 to 99; just the title comes from that number, the other fields still from n.
  int own = repeat ? 1 + static_cast<int>((h >> 8) % (n - 1)) : n;
  Fill(item.title, OwnTitle(own, kWords));
  // The shifts give each pick different low bits. With one shared value, the lists of 8 and 16
  // entries would be tied together: 21 gives index 5 in both, and FRANK would always come with
  // TAPE.
  Fill(item.package, Pick(kPackages, h >> 16));
  Fill(item.artist, std::string(Pick(kFirstNames, h >> 24)) + " " +
                        Pick(kLastNames, h >> 32));
  return item;
}

catalogue::Listem WorldItemAt(int n) {
  unsigned long long h = Mix(0x3A5EDULL ^ static_cast<unsigned long long>(n));
  catalogue::Listem item;
  SetNumber(item, n);
  Fill(item.title, OwnTitle(n, kWorldWords));
  Fill(item.package, Pick(kWorldPackages, h >> 16));
  Fill(item.artist, std::string(Pick(kWorldFirstNames, h >> 24)) + " " +
                        Pick(kWorldLastNames, h >> 32));
  return item;
}

// Keeps the rest of item n's title, so a search lands among real titles. '~' sorts above the
// spaces, letters and digits of ASCII, which puts the result after the title it was made from.
catalogue::Listem MissingTitleAt(int n) {
  catalogue::Listem area = ItemAt(n);
  area.title[sizeof area.title - 1] = '~';  // no generated title has one
  return area;
}

}  // namespace bench
