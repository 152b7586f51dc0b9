// The handles that are open, so that the end of the run can close them.
#pragma once

#include "keyed_file.h"

namespace catalogue {

// Lists `file` as open and has the end of the run close what is listed.
// False when as many handles are open as the list keeps.
bool ListOpen(KeyedFile* file);

// Takes `file` off the list, when it is on it.
void UnlistOpen(KeyedFile* file);

// Takes the first listed handle off the list and returns it; null when none
// is left.
KeyedFile* TakeListed();

}  // namespace catalogue
