#include "screen_text.h"

namespace harness {

std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

std::string ShownItem(const ItemLabels& labels, const std::string& title,
                      const std::string& package, const std::string& artist) {
  return " \r\n" + std::string(labels.title) + Padded(title, 32) + "\r\n" +
         labels.package + Padded(package, 8) + "\r\n" + labels.artist +
         Padded(artist, 32) + "\r\n";
}

std::string ListingLine(const std::string& title, const std::string& package,
                        const std::string& artist) {
  return Padded(title, 32) + "   " + Padded(package, 8) + "   " +
         Padded(artist, 32) + "\r\n";
}

int CountOf(const std::string& text, const std::string& needle) {
  int count = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos;
       at = text.find(needle, at + needle.size()))
    ++count;
  return count;
}

}  // namespace harness
