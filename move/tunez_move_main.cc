// tunez-move: copies a catalogue from a file to a server, or back, byte for
// byte, into a target that holds no items.
//   tunez-move FROM TO
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "catalogue_copy.h"
#include "run_end.h"

namespace {

constexpr char kUsage[] =
    "Usage: tunez-move FROM TO\n"
    "Copies the catalogue at FROM into TO, byte for byte, every item and\n"
    "the seed. Each is a catalogue file's path or a postgresql:// (or\n"
    "postgres://) URI, as TUNEZ_CATALOGUE takes them. TO must hold no items:\n"
    "no catalogue at all, or only the seed item that TINIT stores. Both are\n"
    "held while it copies: no other program changes either.\n"
    "Manual: man tunez-move\n";

// A place as it can be shown: a URI without its password.
std::string Shown(const char* place) {
  std::string text = place;
  std::size_t start = text.find("://");
  if (start == std::string::npos) return text;
  start += 3;
  std::size_t end = text.find_first_of("/?#", start);
  std::size_t at = text.rfind('@', end);
  if (at == std::string::npos || at < start) return text;
  std::size_t colon = text.find(':', start);
  if (colon != std::string::npos && colon < at)
    text.replace(colon + 1, at - colon - 1, "***");
  return text;
}

void Say(const std::string& line) {
  std::string text = "tunez-move: " + line + "\n";
  if (write(STDERR_FILENO, text.data(), text.size()) < 0) {
  }
}

std::string Status(catalogue::FileStatus s) {
  return std::string("file status ") + s.c[0] + s.c[1];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 ||
                    std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("tunez-move %s\n", CATALOGUE_VERSION);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (argc != 3) {
    Say("it takes two places, FROM and TO (see tunez-move --help)");
    return 2;
  }
  catalogue::SetProgramName("tunez-move");
  const char* from = argv[1];
  const char* to = argv[2];
  catalogue::CopyResult r = catalogue::CopyCatalogue(from, to);
  std::string reason = r.reason.empty() ? "" : " (" + r.reason + ")";
  switch (r.what) {
    case catalogue::CopyResult::kCopied:
      std::printf("tunez-move: %ld items copied from %s to %s\n", r.items,
                  Shown(from).c_str(), Shown(to).c_str());
      return std::fflush(stdout) == 0 ? 0 : 1;
    case catalogue::CopyResult::kSourceFailed:
      Say(Shown(from) + ": " + Status(r.status) + reason + "; nothing copied");
      return 1;
    case catalogue::CopyResult::kTargetHolds:
      Say(Shown(to) + " already holds items; nothing copied");
      return 1;
    case catalogue::CopyResult::kTargetFailed:
      Say(Shown(to) + ": " + Status(r.status) + reason + "; nothing copied");
      return 1;
    case catalogue::CopyResult::kCopyStopped:
      Say(Shown(to) + ": " + Status(r.status) + reason + " after " +
          std::to_string(r.items) +
          " items; run TINIT on it before moving again");
      return 1;
  }
  return 1;
}
