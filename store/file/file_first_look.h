// Whether the file at a path is a catalogue, decided before anything can
// change it: its header read as bytes, then its declaration read through a
// connection that cannot write, takes no lock and reads the file alone,
// never a journal or log beside it. A catalogue's declaration is read as
// bytes from its pages; only what those bytes do not show to be one is
// judged by the engine through that connection. Only a file found to be a catalogue is
// handed to the engine's recovery; anything else is left byte for byte.
#pragma once

#include <sqlite3.h>

namespace catalogue {

struct FirstLook {
  enum What {
    kCatalogue,     // header, id and declaration are this system's
    kNotCatalogue,  // anything else: another format, id or layout, damage
    kEngineError,   // the file could not be read: `rc` and `system_errno`
  } what;
  int rc = 0;
  int system_errno = 0;
  bool logged = false;  // (kCatalogue) kept in write-ahead log mode, as
                        // earlier versions left it
  unsigned char header[100] = {};  // (kCatalogue) the file's first bytes
};

// With `whole`, a catalogue is also read through by the engine's integrity
// check, and one with damage is kNotCatalogue.
FirstLook LookWithoutWriting(const char* path, bool whole = false);

// The engine's own handle on the main file of `db`, or null: reading
// through it opens and closes no other descriptor of this process on the
// file, which would drop the locks the engine holds on it.
sqlite3_file* EngineFile(sqlite3* db);

// The first 100 bytes of the main file of `db`, through EngineFile.
// SQLITE_OK or the error of the read.
int ReadHeader(sqlite3* db, unsigned char (&header)[100]);

// The header of an SQLite file is this system's: the format's magic, a
// valid page size, a rollback (1 1) or log (2 2) file format and the
// catalogue's application id. `header` holds the first 100 bytes.
bool CatalogueHeader(const unsigned char* header, bool* logged);

}  // namespace catalogue
