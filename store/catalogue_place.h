// Where the catalogue is: a file, or a catalogue on a database server.
#pragma once

namespace catalogue {

// The place a handle opens: `given` when its owner named one, else what
// TUNEZ_CATALOGUE says; unset or empty, tunez.dat in the current directory.
const char* CataloguePlace(const char* given);

// Whether `place` is a postgresql:// or postgres:// URI: a catalogue on a
// server. Anything else is the path of a file.
bool OnServer(const char* place);

}  // namespace catalogue
