// Whether the process's file-size limit stands in the way of the file.
#pragma once

namespace catalogue {

// True when the file at `path`, its journal or its log is within 64 KiB of
// the limit on file size (false when there is none).
bool AtSizeLimit(const char* path);

}  // namespace catalogue
