// The two-character status that every keyed-file call leaves behind.
#pragma once

#include <cstdint>

namespace catalogue {

struct FileStatus {
  char c[2];

  bool Ok() const { return c[0] == '0'; }
  bool AtEnd() const { return c[0] == '1'; }
  bool InvalidKey() const { return c[0] == '2'; }
  // Class "0", "1" and "2" go back to the caller, except "24" (no room).
  bool HandedBack() const {
    return c[0] == '0' || c[0] == '1' || (c[0] == '2' && c[1] != '4');
  }

  friend constexpr bool operator==(const FileStatus&, const FileStatus&) = default;
};

inline constexpr FileStatus kSuccess{{'0', '0'}};
inline constexpr FileStatus kDuplicateAlternate{{'0', '2'}};
inline constexpr FileStatus kAtEnd{{'1', '0'}};
inline constexpr FileStatus kDuplicateKey{{'2', '2'}};
inline constexpr FileStatus kNotFound{{'2', '3'}};
inline constexpr FileStatus kNoRoom{{'2', '4'}};
inline constexpr FileStatus kIoFailure{{'3', '0'}};
inline constexpr FileStatus kMissing{{'3', '5'}};
inline constexpr FileStatus kReadOnly{{'3', '7'}};
inline constexpr FileStatus kNotCatalogue{{'3', '9'}};
inline constexpr FileStatus kAlreadyOpen{{'4', '1'}};
inline constexpr FileStatus kNotOpen{{'4', '2'}};
inline constexpr FileStatus kNoReadPosition{{'4', '6'}};
inline constexpr FileStatus kReadNotAllowed{{'4', '7'}};
inline constexpr FileStatus kWriteNotAllowed{{'4', '8'}};
inline constexpr FileStatus kUpdateNotAllowed{{'4', '9'}};
inline constexpr FileStatus kLockConflict{{'6', '1'}};

// Names the call site in a program, shown as four hex digits when a failure
// ends the run there.
struct CallSite {
  std::uint16_t offset;
};

}  // namespace catalogue
