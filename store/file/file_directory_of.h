// The directory a path names its file in.
#pragma once

namespace catalogue {

// The directory part of `path` into `dir`: "." for a bare name, "/" for a
// name at the root. False when it does not fit.
using DirectoryPath = char[4096];
bool DirectoryOf(const char* path, DirectoryPath& dir);

}  // namespace catalogue
