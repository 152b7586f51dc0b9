// Kills each writing program with SIGKILL at random moments while it works
// through redirected answers, then checks the file as the next program and
// SQLite find it: intact, every acknowledged change there, and nothing half
// written. The rounds of one program go on in one file, so each round also
// starts from whatever the kill before it left.
//
// CATALOGUE_SOAK_ROUNDS sets the rounds per program (default 200);
// CATALOGUE_CRASH_SEED repeats a run (its seed is printed).
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "built_programs.h"
#include "catalogue_rows.h"
#include "catalogue_state.h"
#include "child_process.h"
#include "escaped.h"
#include "run_program.h"
#include "screen_text.h"
#include "temp_dir.h"

using harness::ChildOptions;
using harness::ChildProcess;
using harness::CountOf;
using harness::Escaped;
using harness::NowUs;
using harness::Padded;
using harness::ProcessResult;
using harness::ProgramPath;
using harness::RunProgram;
using harness::ShownItem;

namespace {

using FileItems = std::vector<std::string>;

constexpr int kDefaultRounds = 200;
constexpr int kRunTimeoutMs = 20000;
// More items than this and the file starts again from the set-up.
constexpr std::size_t kMaxItems = 300;

struct Item {
  int number = 0;
  std::string title, package, artist;  // as Items() shows them
  std::string Text() const { return ItemText(number, title, package, artist); }
};

Item ParseItem(const std::string& text) {
  Item item;
  std::size_t a = text.find('|'), b = text.find('|', a + 1),
              c = text.find('|', b + 1);
  item.number = std::atoi(text.substr(0, a).c_str());
  item.title = text.substr(a + 1, b - a - 1);
  item.package = text.substr(b + 1, c - b - 1);
  item.artist = text.substr(c + 1);
  return item;
}

std::string NumberText(int number) {
  return ItemText(number, "", "", "").substr(0, 5);
}

std::string Joined(const FileItems& items) {
  std::string text;
  for (const std::string& item : items) text += "  " + item + "\n";
  return text;
}

struct Figures {
  int rounds = 0;
  int killed = 0;        // a signal ended the program
  int side_files = 0;    // the kill left a journal or log beside the file
  int finished = 0;      // the program came to its end before the kill
  int acknowledged = 0;  // acknowledged changes found in the file
  int unacknowledged = 0;  // changes found done though not acknowledged
  int stale_journals = 0;  // a dead journal still there after clean runs
};

class CrashLoop : public testing::Test {
 protected:
  void SetUp() override {
    seed_ = SeedFromEnv();
    rounds_ = CountFromEnv("CATALOGUE_SOAK_ROUNDS", kDefaultRounds);
    rng_.seed(seed_);
    std::printf("crash loop seed %llu (CATALOGUE_CRASH_SEED=%llu repeats it)\n",
                static_cast<unsigned long long>(seed_),
                static_cast<unsigned long long>(seed_));
    ProcessResult init = RunProgram(dir_.path(), "TINIT", "", kRunTimeoutMs);
    ASSERT_EQ(0, init.exit_code) << init.err;
  }

  // Places the given items and remembers the file as the start of a run.
  void PlaceStartItems(const std::vector<Item>& items) {
    for (const Item& item : items)
      PlaceItem(dir_.File(), NumberText(item.number).c_str(),
                item.title.c_str(), item.package.c_str(), item.artist.c_str());
    start_bytes_ = ReadFileBytes(dir_.File());
    model_ = Items(dir_.File());
    start_model_ = model_;
  }

  void RestartIfLarge() {
    if (model_.size() <= kMaxItems) return;
    WriteFileBytes(dir_.File(), start_bytes_);
    model_ = start_model_;
  }

  long long RandomDelayUs(long long window_us) {
    return std::uniform_int_distribution<long long>(0, window_us)(rng_);
  }

  std::string Letters(int min_len, int max_len) {
    int len = std::uniform_int_distribution<int>(min_len, max_len)(rng_);
    std::string text;
    for (int i = 0; i < len; ++i)
      text += static_cast<char>(
          'A' + std::uniform_int_distribution<int>(0, 25)(rng_));
    return text;
  }

  // A title unique to the round and item, with 0 to 20 letters more; it
  // does not end in a space, as Items() cuts trailing spaces.
  std::string Title(const std::string& unique) {
    std::string more = Letters(0, 20);
    return more.empty() ? unique : unique + " " + more;
  }

  // After a round: the next programs open the file normally, and it holds
  // exactly one of `allowed`, which becomes the model. Returns its index, or
  // -1 after reporting a failure.
  int Settle(const char* updater, const std::vector<FileItems>& allowed,
             int round) {
    SCOPED_TRACE(testing::Message()
                 << updater << " round " << round << ", seed " << seed_);
    if (SideFileLeft(dir_.path())) ++figures_.side_files;
    // Every other round an updater is the first to open the file after the
    // kill; otherwise the listing is.
    if (round % 2 == 1) {
      ProcessResult again = RunProgram(dir_.path(), updater, "", kRunTimeoutMs);
      EXPECT_EQ(0, again.exit_code)
          << "an updater after the kill: signal " << again.term_signal
          << "\n" << again.err;
      EXPECT_EQ("", Escaped(again.err));
    }
    Listing listing = ListWithTlist(dir_.path());
    EXPECT_EQ(0, listing.exit_code)
        << "TLIST after the kill: signal " << listing.term_signal
        << (listing.timed_out ? " (timed out)" : "") << "\n" << listing.err;
    EXPECT_EQ("", Escaped(listing.err));
    bool stale = false;
    EXPECT_EQ("", FilesBesideCatalogue(dir_.path(), &stale))
        << "a clean run left a log or a live journal";
    if (stale) ++figures_.stale_journals;
    EXPECT_EQ("ok", IntegrityCheck(dir_.File()));
    FileItems items = Items(dir_.File());
    EXPECT_EQ("", ShapeProblems(items));
    EXPECT_TRUE(!items.empty() && items[0] == kSeedItem)
        << "the seed item is gone or changed:\n" << Joined(items);
    EXPECT_EQ(static_cast<int>(items.size()) - 1, listing.count)
        << "TLIST shows another count than the file holds";
    int found = -1;
    for (std::size_t i = 0; i < allowed.size(); ++i)
      if (items == allowed[i]) found = static_cast<int>(i);
    if (found < 0) {
      std::string expected;
      for (const FileItems& a : allowed) expected += "one of:\n" + Joined(a);
      ADD_FAILURE() << "the file holds:\n" << Joined(items) << expected;
    }
    if (HasFailure()) return -1;
    model_ = items;
    return found;
  }

  // Starts `program` in the test directory.
  bool Start(ChildProcess& process, const char* program) {
    ChildOptions options;
    options.dir = dir_.path();
    options.argv = {ProgramPath(program)};
    return process.Start(options);
  }

  // Ends a round: kills the program if it still runs at `kill_at_us`.
  ProcessResult EndRound(ChildProcess& process, long long kill_at_us) {
    process.PumpUntil([](const std::string&) { return false; }, kill_at_us);
    if (!process.ended()) process.Kill(SIGKILL);
    ProcessResult end = process.Wait(kRunTimeoutMs);
    ++figures_.rounds;
    if (end.term_signal == SIGKILL) {
      ++figures_.killed;
    } else {
      EXPECT_EQ(0, end.exit_code) << process.err();
      EXPECT_EQ("", Escaped(process.err()));
      ++figures_.finished;
    }
    return end;
  }

  void PrintFigures(const char* program, const char* what) {
    std::printf(
        "%s crash loop: %d rounds, %d killed (%d left a journal or log, %d "
        "a dead journal that the clean runs after it kept), %d ran to the "
        "end; %d acknowledged %s checked, %d more found done "
        "unacknowledged; seed %llu\n",
        program, figures_.rounds, figures_.killed, figures_.side_files,
        figures_.stale_journals, figures_.finished, figures_.acknowledged,
        what, figures_.unacknowledged,
        static_cast<unsigned long long>(seed_));
    std::fflush(stdout);
  }

  std::uint64_t seed_ = 0;
  int rounds_ = kDefaultRounds;
  std::mt19937_64 rng_;
  TempDir dir_;
  std::string start_bytes_;
  FileItems model_, start_model_;
  Figures figures_;
};

// ---------------------------------------------------------------- TUNEZ

constexpr int kAddsPerRound = 8;
constexpr char kAskAnother[] = "ADD ANOTHER MUSIC RECORD (Y/N)?\r\n";
const char* const kPackages[] = {"CD", "LP", "RECORD", "CASSETTE", "TAPE"};

class TunezCrash : public CrashLoop {
 protected:
  // One run adding items one at a time, each sent once the one before is
  // acknowledged, killed at `delay_us` after the start (never, when < 0).
  // Returns false when the check failed.
  bool Round(int round, long long delay_us, long long* took_us) {
    RestartIfLarge();
    int next = ParseItem(model_.back()).number + 1;
    std::vector<Item> adds;
    for (int k = 0; k < kAddsPerRound; ++k) {
      Item item;
      item.number = next + k;
      item.title = Title("R" + std::to_string(round) + "-" +
                             std::to_string(k));
      item.package = kPackages[std::uniform_int_distribution<int>(0, 4)(rng_)];
      item.artist = Letters(1, 32);
      adds.push_back(item);
    }
    auto answers = [](const Item& item) {
      return item.title + "\r" + item.package + "\r" + item.artist + "\r";
    };

    ChildProcess tunez;
    long long start = NowUs();
    EXPECT_TRUE(Start(tunez, "TUNEZ"));
    long long kill_at = delay_us < 0 ? start + kRunTimeoutMs * 1000LL
                                     : start + delay_us;
    int fed = 1;
    tunez.Send(answers(adds[0]));
    for (;;) {
      int acked = CountOf(tunez.out(), kAskAnother);
      if (acked == fed) {
        if (fed == kAddsPerRound) {
          tunez.Send("N\r");
          break;
        }
        tunez.Send("Y\r" + answers(adds[fed++]));
      }
      if (!tunez.PumpUntil(
              [&](const std::string& out) {
                return CountOf(out, kAskAnother) > acked;
              },
              kill_at))
        break;
    }
    ProcessResult end = EndRound(tunez, kill_at);
    *took_us = NowUs() - start;
    // What the program had written out before it died counts too: it
    // shows the question only after the item is stored.
    int acked = CountOf(tunez.out(), kAskAnother);
    if (end.term_signal != SIGKILL) {
      EXPECT_EQ(kAddsPerRound, acked) << Escaped(tunez.out());
    }

    std::vector<FileItems> allowed;
    for (int n = acked; n <= std::min(fed, acked + 1); ++n) {
      FileItems state = model_;
      for (int k = 0; k < n; ++k) state.push_back(adds[k].Text());
      allowed.push_back(state);
    }
    int found = Settle("TUNEZ", allowed, round);
    if (found < 0) return false;
    figures_.acknowledged += acked;
    figures_.unacknowledged += found;
    return true;
  }
};

TEST_F(TunezCrash, KilledAddsLeaveEveryAcknowledgedItemWholeAndNoHalfItem) {
  PlaceStartItems({{1, "FIRST", "CD", "ONE"},
                   {2, std::string(32, 'W'), "CASSETTE", std::string(32, 'Z')},
                   {3, "THIRD", "LP", "THREE"}});
  ASSERT_EQ(4u, model_.size());
  long long full_run_us = 0, took_us = 0;
  ASSERT_TRUE(Round(0, -1, &full_run_us));  // also measures a whole run
  for (int round = 1; round < rounds_; ++round) {
    ASSERT_TRUE(Round(round, RandomDelayUs(full_run_us), &took_us))
        << "seed " << seed_;
  }
  PrintFigures("TUNEZ", "adds");
}

// A kill can leave a journal whose header a commit had already zeroed:
// SQLite no longer counts it, and no later run that makes no change takes
// it away, so the file stays two files at rest.
TEST_F(TunezCrash, CleanRunsAfterAKilledAddLeaveOnlyTheFile) {
  PlaceStartItems({{1, "FIRST", "CD", "ONE"}});
  long long full_run_us = 0;
  ASSERT_TRUE(Round(0, -1, &full_run_us));
  int kills_with_side_file = 0, round = 1;
  for (; round < rounds_ && !HasFailure(); ++round) {
    ChildProcess tunez;
    ASSERT_TRUE(Start(tunez, "TUNEZ"));
    tunez.Send("KILLED\rCD\rARTIST\rY\rAGAIN\rLP\rARTIST\rN\r");
    EndRound(tunez, NowUs() + RandomDelayUs(full_run_us));
    if (!SideFileLeft(dir_.path())) continue;
    ++kills_with_side_file;
    ProcessResult listed = RunProgram(dir_.path(), "TLIST", "", kRunTimeoutMs);
    ProcessResult added = RunProgram(dir_.path(), "TUNEZ", "", kRunTimeoutMs);
    ASSERT_EQ(0, listed.exit_code) << listed.err;
    ASSERT_EQ(0, added.exit_code) << added.err;
    EXPECT_EQ("tunez.dat", dir_.Listing())
        << "after a kill (round " << round << ", seed " << seed_
        << "), then TLIST and TUNEZ with no input, both ending normally";
  }
  std::printf("%d of %d kills left a journal or log beside the file\n",
              kills_with_side_file, round - 1);
}

// ---------------------------------------------------------------- TINIT

// TINIT empties the catalogue and stores the seed item as one change: a
// kill at any moment leaves the catalogue as it was or the fresh one,
// never one without its seed.
TEST_F(CrashLoop, KilledTinitLeavesTheOldCatalogueOrTheFreshOne) {
  PlaceStartItems({{1, "FIRST", "CD", "ONE"},
                   {2, "SECOND", "LP", "TWO"},
                   {3, "THIRD", "TAPE", "THREE"}});
  const std::vector<FileItems> allowed = {start_model_, {kSeedItem}};
  long long full_run_us = 0;
  int fresh = 0;
  for (int round = 0; round < rounds_ && !HasFailure(); ++round) {
    WriteFileBytes(dir_.File(), start_bytes_);
    ChildProcess tinit;
    long long start = NowUs();
    ASSERT_TRUE(Start(tinit, "TINIT"));
    EndRound(tinit, round == 0 ? start + kRunTimeoutMs * 1000LL
                               : start + RandomDelayUs(full_run_us));
    if (round == 0) full_run_us = NowUs() - start;  // a whole run
    int found = Settle("TUNEZ", allowed, round);
    ASSERT_GE(found, 0) << "seed " << seed_;
    fresh += found;
  }
  std::printf("TINIT crash loop: %d rounds, %d killed, %d left the fresh "
              "catalogue; seed %llu\n",
              figures_.rounds, figures_.killed, fresh,
              static_cast<unsigned long long>(seed_));
}

// ------------------------------------------------------------- TUNEZCHG

constexpr int kChangesPerRound = 6;

// The item as the change program shows it after a rewrite.
std::string ChangeScreenLines(const Item& item) {
  return ShownItem(harness::kChangeLabels, item.title, item.package,
                            item.artist);
}

// How many of the changes in `states` (states[0] is the item before) the
// program has acknowledged: the k-th new-value prompt was followed by the
// item lines of states[k].
int ChangesShown(const std::string& out, const std::vector<Item>& states) {
  int shown = 0;
  std::size_t at = 0;
  for (std::size_t k = 1; k < states.size(); ++k) {
    at = out.find("ENTER NEW ", at);
    if (at == std::string::npos) break;
    at = out.find(ChangeScreenLines(states[k]), at);
    if (at == std::string::npos) break;
    ++shown;
  }
  return shown;
}

class TunezchgCrash : public CrashLoop {
 protected:
  // One run changing one item field by field, each change sent once the one
  // before is acknowledged, killed at `delay_us` (never, when < 0).
  bool Round(int round, long long delay_us, long long* took_us) {
    int index = std::uniform_int_distribution<int>(
        1, static_cast<int>(model_.size()) - 1)(rng_);
    std::vector<Item> states = {ParseItem(model_[index])};
    std::vector<std::string> changes;
    for (int k = 1; k <= kChangesPerRound; ++k) {
      Item next = states.back();
      int field = std::uniform_int_distribution<int>(1, 3)(rng_);
      std::string* target = field == 1   ? &next.title
                            : field == 2 ? &next.package
                                         : &next.artist;
      std::string value = *target;
      while (value == *target) {
        value = field == 1 ? Title("R" + std::to_string(round) + "C" +
                                   std::to_string(k))
                : field == 2
                    ? kPackages[std::uniform_int_distribution<int>(0, 4)(rng_)]
                    : Letters(1, 32);
      }
      *target = value;
      changes.push_back(std::to_string(field) + "\r" + value + "\r");
      states.push_back(next);
    }

    ChildProcess change;
    long long start = NowUs();
    EXPECT_TRUE(Start(change, "TUNEZCHG"));
    long long kill_at = delay_us < 0 ? start + kRunTimeoutMs * 1000LL
                                     : start + delay_us;
    int fed = 1;
    change.Send(states[0].title + "\rY\r" + changes[0]);
    for (;;) {
      int acked = ChangesShown(change.out(), states);
      if (acked == fed) {
        if (fed == kChangesPerRound) {
          change.Send("0\r");  // one more rewrite of the same item, and end
          break;
        }
        change.Send(changes[fed++]);
      }
      if (!change.PumpUntil(
              [&](const std::string& out) {
                return ChangesShown(out, states) > acked;
              },
              kill_at))
        break;
    }
    ProcessResult end = EndRound(change, kill_at);
    *took_us = NowUs() - start;
    int acked = ChangesShown(change.out(), states);
    if (end.term_signal != SIGKILL) {
      EXPECT_EQ(kChangesPerRound, acked) << Escaped(change.out());
    }

    std::vector<FileItems> allowed;
    for (int n = acked; n <= std::min(fed, acked + 1); ++n) {
      FileItems state = model_;
      state[index] = states[n].Text();
      allowed.push_back(state);
    }
    int found = Settle("TUNEZCHG", allowed, round);
    if (found < 0) return false;
    figures_.acknowledged += acked;
    figures_.unacknowledged += found;
    return true;
  }
};

TEST_F(TunezchgCrash, KilledRewritesLeaveTheOldOrTheNewItemNeverAMix) {
  PlaceStartItems({{1, "ALPHA", "CD", "ONE"},
                   {2, "BRAVO", "LP", std::string(32, 'B')},
                   {3, std::string(32, 'C'), "CASSETTE", "THREE"},
                   {4, "DELTA", "RECORD", "FOUR"},
                   {5, "ECHO", "TAPE", "FIVE"}});
  ASSERT_EQ(6u, model_.size());
  long long full_run_us = 0, took_us = 0;
  ASSERT_TRUE(Round(0, -1, &full_run_us));
  for (int round = 1; round < rounds_; ++round) {
    ASSERT_TRUE(Round(round, RandomDelayUs(full_run_us), &took_us))
        << "seed " << seed_;
  }
  PrintFigures("TUNEZCHG", "rewrites");
}

// ------------------------------------------------------------- TUNEZDEL

class TunezdelCrash : public CrashLoop {
 protected:
  // Tops the file up with items when few are left.
  void Refill(int round) {
    if (model_.size() >= 5) return;
    int next = ParseItem(model_.back()).number + 1;
    for (int j = 0; j < 10; ++j) {
      std::string title =
          Title("D" + std::to_string(round) + "-" + std::to_string(j));
      PlaceItem(dir_.File(), NumberText(next + j).c_str(), title.c_str(),
                kPackages[j % 5], Letters(1, 32).c_str());
    }
    model_ = Items(dir_.File());
  }

  // One run that finds an item by title, steps on 0 to 2 items and deletes
  // the one shown, killed at `delay_us` (never, when < 0). A delete ends
  // the run, so it counts as acknowledged only when the program ended.
  bool Round(int round, long long delay_us, long long* took_us) {
    Refill(round);
    std::vector<Item> by_title;
    for (std::size_t i = 1; i < model_.size(); ++i)
      by_title.push_back(ParseItem(model_[i]));
    std::sort(by_title.begin(), by_title.end(),
              [](const Item& a, const Item& b) {
                return std::make_pair(Padded(a.title, 32), a.number) <
                       std::make_pair(Padded(b.title, 32), b.number);
              });
    int count = static_cast<int>(by_title.size());
    int first = std::uniform_int_distribution<int>(0, count - 1)(rng_);
    int steps = std::uniform_int_distribution<int>(
        0, std::min(2, count - 1 - first))(rng_);
    const Item& gone = by_title[first + steps];
    std::string input = by_title[first].title + "\r";
    for (int i = 0; i < steps; ++i) input += "N\rY\r";
    input += "Y\r";

    ChildProcess del;
    long long start = NowUs();
    EXPECT_TRUE(Start(del, "TUNEZDEL"));
    del.Send(input);
    ProcessResult end = EndRound(del, delay_us < 0
                                       ? start + kRunTimeoutMs * 1000LL
                                       : start + delay_us);
    *took_us = NowUs() - start;

    FileItems without = model_;
    without.erase(std::find(without.begin(), without.end(), gone.Text()));
    bool acked = end.term_signal == 0 && end.exit_code == 0;
    if (acked) {
      EXPECT_EQ(steps + 1, CountOf(del.out(), "DELETE THIS RECORD (Y/N)?\r\n"))
          << Escaped(del.out());
      EXPECT_NE(std::string::npos,
                del.out().find(std::string(harness::kDeleteLabels.title) +
                               Padded(gone.title, 32) + "\r\n"))
          << Escaped(del.out());
    }
    std::vector<FileItems> allowed = {without};
    if (!acked) allowed.push_back(model_);
    int found = Settle("TUNEZDEL", allowed, round);
    if (found < 0) return false;
    if (acked) ++figures_.acknowledged;
    if (!acked && found == 0) ++figures_.unacknowledged;
    return true;
  }
};

TEST_F(TunezdelCrash, KilledDeletesLeaveTheItemWholeOrGone) {
  PlaceStartItems({{1, "ALPHA", "CD", "ONE"},
                   {2, "BRAVO", "LP", "TWO"},
                   {3, "CHARLIE", "CASSETTE", std::string(32, 'C')},
                   {4, std::string(32, 'D'), "RECORD", "FOUR"},
                   {5, "ECHO", "TAPE", "FIVE"},
                   {6, "FOXTROT", "CD", "SIX"}});
  ASSERT_EQ(7u, model_.size());
  long long full_run_us = 0, took_us = 0;
  ASSERT_TRUE(Round(0, -1, &full_run_us));
  for (int round = 1; round < rounds_; ++round) {
    ASSERT_TRUE(Round(round, RandomDelayUs(full_run_us * 13 / 10), &took_us))
        << "seed " << seed_;
  }
  PrintFigures("TUNEZDEL", "deletes");
}

}  // namespace
