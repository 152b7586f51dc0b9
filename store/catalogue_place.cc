#include "catalogue_place.h"

#include <cstdlib>
#include <cstring>

#include "record.h"

namespace catalogue {
namespace {

bool AnyPath(const char*) { return true; }
std::string AsGiven(const char* path) { return path; }
void NothingToHide(char*) {}

// Each kind, by the places it takes, in the order they are asked. A new
// kind goes before the file, which takes what is left.
constexpr PlaceKind kPlaceKinds[] = {
    {OnServer, OpenServerCatalogue, OpenNewServerCatalogue, ShownServerUri,
     HideServerUriSecrets},
    {AnyPath, OpenFileCatalogue, OpenNewFileCatalogue, AsGiven, NothingToHide},
};

}  // namespace

const char* CataloguePlace(const char* given) {
  if (given != nullptr) return given;
  const char* named = std::getenv("TUNEZ_CATALOGUE");
  return named == nullptr || named[0] == '\0' ? kFileName : named;
}

bool OnServer(const char* place) {
  return std::strncmp(place, "postgresql://", 13) == 0 ||
         std::strncmp(place, "postgres://", 11) == 0;
}

const PlaceKind& KindAt(const char* place) {
  const PlaceKind* kind = kPlaceKinds;
  while (!kind->takes(place)) ++kind;  // the file's row ends the search
  return *kind;
}

}  // namespace catalogue
