#include "screen_text.h"

namespace harness {

std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

namespace {

// A shown field may take more bytes than its width (a character of two
// columns, spaces for bytes that take none): it is kept whole.
std::string Filled(const std::string& text, std::size_t width) {
  return text.size() < width ? Padded(text, width) : text;
}

}  // namespace

std::string ShownItem(const ItemLabels& labels, const std::string& title,
                      const std::string& package, const std::string& artist) {
  return " \r\n" + std::string(labels.title) + Filled(title, 32) + "\r\n" +
         labels.package + Filled(package, 8) + "\r\n" + labels.artist +
         Filled(artist, 32) + "\r\n";
}

std::string ListingLine(const std::string& title, const std::string& package,
                        const std::string& artist) {
  return Filled(title, 32) + "   " + Filled(package, 8) + "   " +
         Filled(artist, 32) + "\r\n";
}

int CountOf(const std::string& text, const std::string& needle) {
  int count = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos;
       at = text.find(needle, at + needle.size()))
    ++count;
  return count;
}

}  // namespace harness
