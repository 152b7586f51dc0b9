// A catalogue's place as it may be shown to anyone: never with a password.
#pragma once

#include <string>

namespace catalogue {

// `place` (a file's path or a postgresql:// URI) as it may be written out:
// a URI with every password masked as "***", in whatever form it is
// written: everything after "user:" up to the last '@' before the query
// (a password may hold '/', '@', '?' and '#' unencoded), and every
// password= or sslpassword= parameter, its name in any case or
// percent-encoding. A URI the client library cannot read is shown as its
// scheme and "://***". Control bytes are shown as '?'.
std::string ShownPlace(const char* place);

// Overwrites `place` where it stands, a process's argument, so that no
// other user reads a password in the process's command line: a URI as
// ShownPlace would show it, the freed bytes zero. Needs no library, so it
// can be done first thing; where it cannot tell a '?' in a password from
// the query, it masks more.
void HidePasswordIn(char* place);

}  // namespace catalogue
