/*
 * Compares the sizes of the catalogue, its journal and its log with the process's soft limit; a
 * file that cannot be looked at is skipped.
 */
#include "file/file_size_limit.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <initializer_list>

#include "file/file_side_files.h"

namespace catalogue {

bool AtSizeLimit(const char* path) {
  rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return false;
  SidePath journal = "", log = "";
  SideFileName(path, "-journal", journal);
  SideFileName(path, "-wal", log);
  for (const char* file : {path, static_cast<const char*>(journal),
                           static_cast<const char*>(log)}) {
    struct stat st;
    // With a limit of 1048576, a size of 983040 still passes and 983041 does not.
    if (stat(file, &st) == 0 &&
        static_cast<rlim_t>(st.st_size) + 65536 > limit.rlim_cur)
      return true;
  }
  return false;
}

}  // namespace catalogue
