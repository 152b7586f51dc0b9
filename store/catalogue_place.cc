/*
 * Picks a catalogue's place and tells server URIs from file paths by prefix alone; the pointer
 * returned is borrowed, not a copy to free.
 */
#include "catalogue_place.h"

#include <cstdlib>
#include <cstring>

#include "record.h"

namespace catalogue {

const char* CataloguePlace(const char* given) {
  if (given != nullptr) return given;
  const char* named = std::getenv("TUNEZ_CATALOGUE");
  return named == nullptr || named[0] == '\0' ? kFileName : named;
}

bool OnServer(const char* place) {
  return std::strncmp(place, "postgresql://", 13) == 0 ||
         std::strncmp(place, "postgres://", 11) == 0;
}

}  // namespace catalogue
