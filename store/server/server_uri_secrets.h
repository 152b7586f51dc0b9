// The passwords a catalogue URI holds, in the forms they may be met in: as
// written in it, and as the client library reads them.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "server/server_pq_library.h"

namespace catalogue {

struct UriSecrets {
  bool readable = false;  // the client library reads the URI
  // Where a password is written: [first, last) in the URI's text.
  std::vector<std::pair<std::size_t, std::size_t>> written;
  // Each password as the client library reads it (decoded).
  std::vector<std::string> read;
};

// What `uri` holds; `pq` null when the library is not there (then nothing
// is readable).
UriSecrets SecretsOf(const PqLibrary* pq, const char* uri);

}  // namespace catalogue
