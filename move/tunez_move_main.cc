// tunez-move: copies a catalogue from a file to a server, or back, byte for
// byte, into a target that holds no items.
//   tunez-move FROM TO
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "catalogue_copy.h"
#include "run_end.h"
#include "shown_place.h"

namespace {

constexpr char kUsage[] =
    "Usage: tunez-move FROM TO\n"
    "Copies the catalogue at FROM into TO, byte for byte, every item and\n"
    "the seed. Each is a catalogue file's path or a postgresql:// (or\n"
    "postgres://) URI, as TUNEZ_CATALOGUE takes them. TO must hold no items:\n"
    "no catalogue at all, or only the seed item that TINIT stores. Both are\n"
    "held while it copies: no other program changes either. The copy is\n"
    "whole or absent: if it stops, TO is left as it was.\n"
    "Manual: man tunez-move\n";

// The line is put together first and goes out in a single write. A failed write is passed over, as
// the exit code still tells the outcome.
void Say(const std::string& line) {
  std::string text = "tunez-move: " + line + "\n";
  if (write(STDERR_FILENO, text.data(), text.size()) < 0) {
  }
}

// The two status characters have no terminator, so they are appended one at a time: kMissing gives
// "file status 35".
std::string Status(catalogue::FileStatus s) {
  return std::string("file status ") + s.c[0] + s.c[1];
}

}  // namespace

int main(int argc, char** argv) {
  // The places are kept, and a password in them overwritten where every
  // local user could read it (the process's command line), first thing.
  std::vector<std::string> args(argv, argv + argc);
  // From here on only args holds the places as typed, so the code below reads args and not argv.
  for (int i = 1; i < argc; ++i) catalogue::HidePasswordIn(argv[i]);
  // An option counts only when it stands alone: with a second argument argc is 3, and both are
  // taken as places.
  if (argc == 2 && (args[1] == "--help" || args[1] == "-h")) {
    std::fputs(kUsage, stdout);
    // Flushing here brings out a write error that buffering would hide until after the exit code
    // was chosen.
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (argc == 2 && args[1] == "--version") {
    std::printf("tunez-move %s\n", CATALOGUE_VERSION);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (argc != 3) {
    Say("it takes two places, FROM and TO (see tunez-move --help)");
    return 2;
  }
  // SetProgramName keeps eight characters, so a report made with that name says "tunez-mo".
  catalogue::SetProgramName("tunez-move");
  catalogue::CopyResult r =
      catalogue::CopyCatalogue(args[1].c_str(), args[2].c_str());
  const std::string from = catalogue::ShownPlace(args[1].c_str());
  const std::string to = catalogue::ShownPlace(args[2].c_str());
  std::string reason = r.reason.empty() ? "" : " (" + r.reason + ")";
  switch (r.what) {
    case catalogue::CopyResult::kCopied:
      // The seed is not counted: a catalogue fresh from TINIT gives "0 items copied" and still
      // exits 0.
      std::printf("tunez-move: %ld %s copied from %s to %s\n", r.items,
                  r.items == 1 ? "item" : "items", from.c_str(), to.c_str());
      return std::fflush(stdout) == 0 ? 0 : 1;
    case catalogue::CopyResult::kSourceFailed:
      Say(from + ": " + Status(r.status) + reason + "; nothing copied");
      return 1;
    // No status is shown, because it is a success here: the target opened well.
    case catalogue::CopyResult::kTargetHolds:
      Say(to + " already holds items; nothing copied");
      return 1;
    case catalogue::CopyResult::kTargetFailed:
      Say(to + ": " + Status(r.status) + reason + "; nothing copied");
      return 1;
    case catalogue::CopyResult::kCopyStopped:
      Say(to + ": " + Status(r.status) + reason +
          "; nothing copied, the target is as it was");
      return 1;
  }
  // Reached only by a value outside the enum; without it main would return 0, which means copied.
  return 1;
}
