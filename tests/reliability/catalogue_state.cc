/*
 * Helpers that turn the aftermath of a program run into values a test can compare. Some run TLIST
 * or look at the directory and reduce the result to a Listing or a line of text; others build or
 * check item text in the number|title|package|artist form. Problems come back as text or flags,
 * and no function here asserts anything itself.
 */
#include "catalogue_state.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <random>

#include "run_program.h"
#include "temp_dir.h"

using harness::ProcessResult;
using harness::RunProgram;

int CountFromEnv(const char* name, int fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  // The whole text must be a number from 1 to 9999999: "250" is taken, while "250x", "0" and "-3"
  // give the fallback. An overflowing value is clamped by strtol and fails the upper bound.
  return (*end == '\0' && value > 0 && value < 10000000)
             ? static_cast<int>(value)
             : fallback;
}

std::uint64_t SeedFromEnv() {
  const char* text = std::getenv("CATALOGUE_CRASH_SEED");
  if (text != nullptr && *text != '\0')
    return std::strtoull(text, nullptr, 10);
  std::random_device device;
  // Two draws fill the high and low 32 bits of the seed.
  return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

Listing ListWithTlist(const std::string& dir) {
  ProcessResult run = RunProgram(dir, "TLIST", "", 20000);
  Listing listing;
  listing.exit_code = run.exit_code;
  listing.term_signal = run.term_signal;
  listing.timed_out = run.timed_out;
  listing.err = run.err;
  const std::string label = "RECORD COUNT: ";
  std::size_t at = run.out.rfind(label);
  // All five characters after the last label must be present, so output cut off inside the number
  // leaves count at -1.
  if (at != std::string::npos && at + label.size() + 5 <= run.out.size())
    listing.count = std::atoi(run.out.substr(at + label.size(), 5).c_str());
  return listing;
}

std::string ItemText(int number, const std::string& title,
                     const std::string& package, const std::string& artist) {
  char digits[8];
  // Zero-padded to five digits, so 7 becomes "00007".
  std::snprintf(digits, sizeof digits, "%05d", number);
  return std::string(digits) + "|" + title + "|" + package + "|" + artist;
}

std::string ShapeProblems(const std::vector<std::string>& items) {
  std::string problems;
  std::string previous;
  for (const std::string& item : items) {
    if (item.find("<BAD>") != std::string::npos)
      problems += "field of a wrong width: " + item + "\n";
    std::string number = item.substr(0, item.find('|'));
    if (number.size() != 5) problems += "no number: " + item + "\n";
    // Comparing as text matches numeric order only because the numbers have equal width: "00009"
    // sorts before "00010". The first item has no predecessor to compare with.
    if (!previous.empty() && number <= previous)
      problems += "number not unique or out of order: " + item + "\n";
    previous = number;
  }
  return problems;
}

bool SideFileLeft(const std::string& dir) {
  struct stat st;
  // Existence is enough here, so a journal that FilesBesideCatalogue would call stale still
  // counts.
  return stat((dir + "/tunez.dat-journal").c_str(), &st) == 0 ||
         stat((dir + "/tunez.dat-wal").c_str(), &st) == 0;
}

std::string FilesBesideCatalogue(const std::string& dir, bool* stale) {
  *stale = false;
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* entry = readdir(d)) {
      std::string name = entry->d_name;
      if (name == "." || name == ".." || name == "tunez.dat") continue;
      if (name == "tunez.dat-journal") {
        std::string head = ReadFileBytes(dir + "/" + name).substr(0, 8);
        // An empty journal passes too, because nothing is found in an empty string. One nonzero
        // byte among the first eight keeps the file in the list.
        if (head.find_first_not_of('\0') == std::string::npos) {
          *stale = true;
          continue;
        }
      }
      names.push_back(name);
    }
    closedir(d);
  }
  // readdir returns names in no set order, so sorting makes the text comparable.
  std::sort(names.begin(), names.end());
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
  return text;
}
