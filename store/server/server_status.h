// The server kind's own codes as statuses: a failed statement's SQLSTATE,
// and a refused login. What each status means on a server is said in
// status_mapping.h.
#pragma once

#include "file_status.h"
#include "status_mapping.h"

namespace catalogue {

// A failed statement on a server: its SQLSTATE (null when no answer came)
// and whether the connection is gone since. At the open a missing table
// means no catalogue ("35"); later it is a failure like any other.
FileStatus StatusOfServer(const char* sqlstate, bool connection_lost,
                          Phase phase);

// A connection the server refused, from the client library's words (it
// gives no SQLSTATE for a login) and whether a password was wanted.
FileStatus StatusOfLogin(const char* message, bool needs_password);

}  // namespace catalogue
