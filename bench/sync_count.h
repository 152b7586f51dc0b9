// How many times a program syncs a file to the disk in one run, counted by
// strace: every fsync and fdatasync of the process.
#pragma once

#include "timed_process.h"

namespace bench {

// Runs `launch` under strace in `scratch` and counts its syncs.
int SyncsOf(const Launch& launch, const std::string& scratch);

}  // namespace bench
