// What an open looks at before the engine touches the file: where the file
// really lives (through any link), whether it may be read and written there,
// and whether an open for output may replace it.
#pragma once

#include <sys/stat.h>

namespace catalogue {

struct FilePlace {
  char real[4096] = "";  // the file's own path, every link resolved
  struct stat st {};     // of the real file, when it exists
  bool exists = false;
  bool link = false;        // the path given is a symbolic link
  bool replaceable = false;  // a regular file with no other link, named as given
};

enum class Access { kRead, kUpdate, kCreate };

// What the look found; `err` is the errno of kCannotLook.
struct PlaceFinding {
  enum What {
    kFound,          // a regular file, or (kCreate) room for one
    kAbsent,         // nothing at the path
    kCannotLook,     // the path cannot be looked at
    kNameTooLong,    // the real path does not fit
    kUnwritable,     // (kUpdate, kCreate) the file or its directory
    kLinkToNothing,  // a link whose target is missing
    kLinkLoop,       // links that never end
    kNotRegular,     // a directory, a device, a FIFO...
    kUnreadable,     // a regular file this user may not read
  } what;
  int err = 0;
};

// Looks at `path` without opening it, filling *place as far as it got.
// kAbsent only when nothing is there and `access` is not kCreate; with
// kCreate an empty place is kFound (or kUnwritable) with place->exists
// false.
PlaceFinding LookAt(const char* path, Access access, FilePlace* place);

}  // namespace catalogue
