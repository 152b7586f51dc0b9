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
  // The library would read the URI otherwise than as written: a password
  // with an unencoded '@' or '/' cut short, its rest taken as a host, a
  // port or a database.
  bool misread = false;
  // What is masked: [first, last) in the URI's text, in order, apart.
  std::vector<std::pair<std::size_t, std::size_t>> written;
  // Each password as the client library reads it (decoded).
  std::vector<std::string> read;
};

// What `uri` holds; `pq` null when the library is not to be used (then
// nothing is readable, and the query is not told from a password holding
// a '?': more is masked).
UriSecrets SecretsOf(const PqLibrary* pq, const char* uri);

}  // namespace catalogue
