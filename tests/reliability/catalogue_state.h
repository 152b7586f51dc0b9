// What the reliability tests look at after a program was killed or failed:
// the settings a run takes from the environment, the file as the next
// program sees it, and the file as SQLite sees it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A positive count from environment variable `name` (so a soak run can
// raise it), else `fallback`.
int CountFromEnv(const char* name, int fallback);

// The seed of a randomised test: CATALOGUE_CRASH_SEED when set (to repeat a
// failing run), else a fresh one.
std::uint64_t SeedFromEnv();

// A plain listing by TLIST with no input, as a user would run it next.
struct Listing {
  int exit_code = -1;
  int term_signal = 0;
  bool timed_out = false;
  int count = -1;  // the last RECORD COUNT shown; -1 when none
  std::string err;
};
Listing ListWithTlist(const std::string& dir);

// Items() text for an item whose fields are given unpadded.
std::string ItemText(int number, const std::string& title,
                     const std::string& package, const std::string& artist);

// The item text of the seed item TINIT writes.
inline const char kSeedItem[] = "00000|<0>|<0>|<0>";

// Empty when `items` (Items() output) has numbers in strictly rising order
// and no field of a wrong width; else what is wrong.
std::string ShapeProblems(const std::vector<std::string>& items);

// True when a rollback journal or write-ahead log lies beside the file.
bool SideFileLeft(const std::string& dir);

// The files in `dir` other than tunez.dat, space-separated, leaving out a
// rollback journal that SQLite no longer counts (empty, or its header
// zeroed by a commit); *stale tells whether there was one.
std::string FilesBesideCatalogue(const std::string& dir, bool* stale);
