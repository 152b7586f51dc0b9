// What an open looks at before the engine touches the file: where the file
// really lives (through any link), whether it may be read and written there,
// and whether an open for output may replace it.
#pragma once

#include <sys/stat.h>

#include "file_status.h"

namespace catalogue {

struct FilePlace {
  char real[4096] = "";  // the file's own path, every link resolved
  struct stat st {};     // of the real file, when it exists
  bool exists = false;
  bool link = false;        // the path given is a symbolic link
  bool replaceable = false;  // a regular file with no other link, named as given
};

enum class Access { kRead, kUpdate, kCreate };

// Looks at `path` without opening it. "00" with *place filled; "35" when it
// is missing and `access` is not kCreate; "37" when it cannot be read, or
// (kUpdate, kCreate) the file or the directory it really lives in cannot be
// written, or kCreate meets a link to nothing or to what is not a regular
// file; "39" when it is not a regular file; "30" when it cannot be looked at.
FileStatus LookAt(const char* path, Access access, FilePlace* place);

}  // namespace catalogue
