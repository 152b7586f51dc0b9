// How an open for output makes a new catalogue where there is none, or where
// a file stands that is not a catalogue: the new file is built whole,
// unnamed, beside the old place and linked in at once, so no program ever
// sees a 0-byte or half-made catalogue, and two such opens never undo each
// other's work.
#pragma once

#include <sys/stat.h>

namespace catalogue {

// Links a new, empty catalogue in at `path`, where no file is. 0, or
// EEXIST when another file got there first (nothing done), ENOMEM when the
// image cannot be made, else the errno of the step that failed.
int PlaceFreshCatalogue(const char* path);

// Gives the file open as `fd` (unnamed, or under another name) the name
// `path` too; false with EEXIST when the name is taken.
bool LinkUnnamed(int fd, const char* path);

// What the bytes of a file an open for output would replace are found to
// be; `err` is the errno of kCannotOpen.
struct Judgement {
  enum What {
    kSound,       // a sound catalogue: only a read error made the engine
                  // see otherwise
    kNotSound,    // not a catalogue, or a damaged one
    kChanged,     // another file, or none, stands there now
    kCannotOpen,  // the file cannot be opened to be read
    kCannotRead,  // a read error, or memory ran out
  } what;
  int err = 0;
};

// Reads the regular file at `path` in full, without blocking and without
// following a link, and judges the bytes themselves against `seen`.
Judgement JudgeInFull(const char* path, const struct stat& seen);

// Unlinks `path` when it is still the file `seen`. 0, with *changed when
// another file stands there now; else the errno of the unlink.
int RemoveReplaced(const char* path, const struct stat& seen, bool* changed);

}  // namespace catalogue
