// A catalogue's place as it may be shown to anyone: never with a password.
#pragma once

#include <string>

namespace catalogue {

// `place` (a file's path or a postgresql:// URI) as it may be written out:
// a URI with every password the client library would take from it (after
// "user:" and as a password= or sslpassword= parameter, its name in any
// case or percent-encoding) as "***"; a URI the library cannot read as its
// scheme and "://***". Control bytes are shown as '?'.
std::string ShownPlace(const char* place);

}  // namespace catalogue
