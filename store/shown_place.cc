/*
 * Leaves showing a place and hiding its password to the place's kind.
 */
#include "shown_place.h"

#include "catalogue_place.h"

namespace catalogue {

std::string ShownPlace(const char* place) {
  std::string shown = KindAt(place).shown(place);
  // Unless cast, UTF-8 bytes could compare as negative and become '?'.
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return shown;
}

void HidePasswordIn(char* place) {
  KindAt(place).hide(place);
}

}  // namespace catalogue
