// An updater caught at work: TUNEZ that has added items and waits for the
// next answer, its journal open and emptied between changes.
#pragma once

#include <string>
#include <vector>

#include "child_process.h"

// Starts TUNEZ in `dir` (through `launcher`, e.g. a user switch, when
// given) and adds `adds` items titled `title`; true once every one is
// acknowledged and the program waits at its question.
bool StartAddingUpdater(harness::ChildProcess& tunez, const std::string& dir,
                        int adds, const std::string& title,
                        const std::vector<std::string>& launcher = {});

// The same, then killed with SIGKILL: the emptied journal it leaves beside
// the file.
std::string KillUpdaterAfterAdds(const std::string& dir, int adds,
                                 const std::vector<std::string>& launcher = {});
