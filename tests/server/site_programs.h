// Programs run on a server catalogue as a shop runs them: from any URI
// (direct, through a pooler, from another machine), at a prompt for as
// long as a case needs, and what their runs leave.
#pragma once

#include <string>
#include <vector>

#include "both_kinds.h"
#include "child_process.h"

// The seed item as Items() shows it.
inline constexpr char kSeed[] = "00000|<0>|<0>|<0>";
// TUNEZ's question after each acknowledged add.
inline constexpr char kAnother[] = "ADD ANOTHER MUSIC RECORD (Y/N)?";
// TUNEZ's first question, asked once the catalogue is open; TUNEZCHG's
// once an item is chosen for changes; TUNEZDEL's about the item shown.
inline constexpr char kAskTitle[] = "ENTER MUSIC TITLE.";
inline constexpr char kAskField[] = "ENTER THE NUMBER OF THE FIELD";
inline constexpr char kAskDelete[] = "DELETE THIS RECORD (Y/N)?";

// `program` in the catalogue's directory on `uri` (the catalogue's own
// place when empty).
harness::ChildOptions ProgramOn(const TestCatalogue& c, const char* program,
                                const std::string& uri = "");

int CountOf(const std::string& text, const std::string& needle);

// TUNEZ's answers for the items "item FROM" to "item TO", each followed by
// "y" for another.
std::string Items(int from, int to);
// The same, the last answered "n": the run then ends.
std::string ItemsAndStop(int from, int to);
// The rows stored by `acknowledged` adds (and maybe one more) of Items(1, N).
void ExpectAddsWhole(const std::vector<std::string>& rows, int acknowledged);

// Items 00001 to `n` placed at once, titled T00001 and on, "CD", "A".
void PlaceMany(const TestCatalogue& c, int n);

// A program's run on a server, to its end: the result and how long it took.
struct TimedRun {
  harness::ProcessResult result;
  long long took_ms;
};
TimedRun RunTimed(const harness::ChildOptions& options, const std::string& input,
                  int timeout_ms = 20000);
// Waits for `p`'s end, timed from `since_ms` (NowMs).
TimedRun WaitTimed(harness::ChildProcess& p, long long since_ms, int timeout_ms);

// Ends well, with nothing on the error output.
void ExpectDone(const TimedRun& run, const char* what);
// Ends with status `status` on the catalogue and the server's reason.
void ExpectStatus(const TimedRun& run, const char* status, const char* program);

// While it lives, the catalogue's server makes every commit wait for a
// synchronous standby named "standby" (down, unless a case starts one);
// reset at its end, so that what the test then drops is not held up.
class StandbyNamed {
 public:
  explicit StandbyNamed(const TestCatalogue& c);
  ~StandbyNamed();
  StandbyNamed(const StandbyNamed&) = delete;
  StandbyNamed& operator=(const StandbyNamed&) = delete;

 private:
  const TestCatalogue& c_;
};

// Pumps `p` until its output holds `needle` `count` times: false (and the
// output in the failure) when it ended or `within_ms` passed first.
bool WaitForOutput(harness::ChildProcess& p, const std::string& needle,
                   int count, int within_ms = 10000);
