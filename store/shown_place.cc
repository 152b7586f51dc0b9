#include "shown_place.h"

#include "catalogue_place.h"
#include "server/server_uri_secrets.h"

namespace catalogue {

std::string ShownPlace(const char* place) {
  std::string shown = OnServer(place) ? ShownServerUri(place) : place;
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return shown;
}

void HidePasswordIn(char* place) {
  if (OnServer(place)) HideServerUriSecrets(place);
}

}  // namespace catalogue
