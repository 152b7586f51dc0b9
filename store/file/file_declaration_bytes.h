// The catalogue's objects and declaration read as bytes, straight from the
// pages of the file, with no statement run and nothing of the file parsed
// by the engine. Only the exact layout a catalogue of this system has is
// recognised; anything else is left to the engine to judge.
#pragma once

#include <sqlite3.h>

namespace catalogue {

// True when the file of `file`, whose first 100 bytes are `header` (a
// catalogue's header, UTF-8 text), holds exactly the catalogue's objects
// and declaration: the schema's five objects on the first page, the
// record length and the three keys on their tables' pages. False for
// anything else, a read error included.
bool DeclarationInBytes(sqlite3_file* file, const unsigned char* header);

}  // namespace catalogue
