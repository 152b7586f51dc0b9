// What the programs put on the screen, rebuilt for comparison: fields
// padded to their widths, an item as the change and delete programs show
// it, a line of a listing.
#pragma once

#include <cstddef>
#include <string>

namespace harness {

// `text` padded with spaces, or cut, to `width` bytes.
std::string Padded(std::string text, std::size_t width);

// The three labels an item is shown with, 22 bytes each.
struct ItemLabels {
  const char* title;
  const char* package;
  const char* artist;
};
inline constexpr ItemLabels kChangeLabels = {  // TUNEZCHG's
    "1.      MUSIC TITLE:  ", "2.     PACKAGE TYPE:  ",
    "3.           ARTIST:  "};
inline constexpr ItemLabels kDeleteLabels = {  // TUNEZDEL's
    "1.      MUSIC TITLE:  ", "2.    MUSIC PACKAGE:  ",
    "3.     MUSIC ARTIST:  "};

// An item shown in full: a line of one space, then each field after its
// label, padded with spaces to its width (32, 8, 32) when it is shorter;
// every line ends with CR LF.
std::string ShownItem(const ItemLabels& labels, const std::string& title,
                      const std::string& package, const std::string& artist);

// A line of a listing: title 32, 3 spaces, package 8, 3 spaces, artist 32,
// then CR LF; each field padded as in ShownItem.
std::string ListingLine(const std::string& title, const std::string& package,
                        const std::string& artist);

// Occurrences of `needle` in `text`, one after another.
int CountOf(const std::string& text, const std::string& needle);

}  // namespace harness
