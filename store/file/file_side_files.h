// The engine's journal, log and shared-memory files beside tunez.dat are
// trusted only when they are regular files with one link, owned by someone
// who may write tunez.dat itself (its owner, root, a member of its group when
// it is group-writable, anyone when it is writable by all). A side file
// planted by anyone else is refused, never applied, written or waited on.
#pragma once

#include <sys/stat.h>

namespace catalogue {

// The three side files of the engine, in the order they are looked at.
inline constexpr const char* kSideSuffixes[] = {"-journal", "-wal", "-shm"};

// The name of `path`'s side file with `suffix`, in `side`. False when it
// does not fit.
using SidePath = char[4096];
bool SideFileName(const char* path, const char* suffix, SidePath& side);

// Routes every file the engine opens through a check on the opened file
// itself: nothing that can block (a FIFO) is waited on, a side file that is
// not trusted against `catalogue` is refused. Idempotent; the catalogue
// given last is the one the side files are judged against.
void GuardEngineOpens(const struct stat& catalogue);

// True when every side file of `real_path` that exists is trusted against
// `catalogue`. Looks only, opens nothing.
bool SideFilesTrusted(const char* real_path, const struct stat& catalogue);

// True when the last file the engine opened that is not a side file was
// the regular file `st` (the same device and inode).
bool EngineLastOpened(const struct stat& st);

// True once the engine met a side file that is not trusted since the last
// call of GuardEngineOpens: the open is refused with "39" for it.
bool UntrustedSideFileMet();

}  // namespace catalogue
