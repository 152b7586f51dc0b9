// Whether the file at a path is a catalogue, decided before anything can
// change it: its header read as bytes, then its declaration read through a
// connection that cannot write, takes no lock and reads the file alone,
// never a journal or log beside it. Only a file found to be a catalogue is
// handed to the engine's recovery; anything else is left byte for byte.
#pragma once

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
};

// With `whole`, a catalogue is also read through by the engine's integrity
// check, and one with damage is kNotCatalogue.
FirstLook LookWithoutWriting(const char* path, bool whole = false);

// The header of an SQLite file is this system's: the format's magic, a
// valid page size, a rollback (1 1) or log (2 2) file format and the
// catalogue's application id. `header` holds the first 100 bytes.
bool CatalogueHeader(const unsigned char* header, bool* logged);

}  // namespace catalogue
