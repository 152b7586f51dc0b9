/*
 * Feeds TUNEZ its answers through standard input and watches its output until it has reached a
 * known point. One caller keeps the program running there, while the kill path goes through the
 * same start and then ends it.
 */
#include "updater_at_work.h"

#include <signal.h>

#include "built_programs.h"
#include "child_process.h"
#include "run_program.h"
#include "screen_text.h"
#include "temp_dir.h"

using harness::ChildProcess;
using harness::CountOf;
using harness::InDir;
using harness::NowUs;
using harness::ProgramPath;

bool StartAddingUpdater(ChildProcess& tunez, const std::string& dir,
                        int adds, const std::string& title,
                        const std::vector<std::string>& launcher) {
  std::vector<std::string> argv = launcher;
  argv.push_back(ProgramPath("TUNEZ"));
  if (!tunez.Start(InDir(dir, argv))) return false;
  std::string input;
  for (int i = 0; i < adds; ++i) input += title + "\rCD\rSOMEONE\rY\r";
  tunez.Send(input);
  // The wait ends after 20 seconds at the latest; with adds at 5, the fifth prompt in the output
  // ends it sooner.
  return tunez.PumpUntil(
      [adds](const std::string& out) {
        return CountOf(out, "ADD ANOTHER MUSIC RECORD (Y/N)?") >= adds;
      },
      NowUs() + 20000000);
}

std::string KillUpdaterAfterAdds(const std::string& dir, int adds,
                                 const std::vector<std::string>& launcher) {
  ChildProcess tunez;
  if (!StartAddingUpdater(tunez, dir, adds, "KILLED", launcher)) return "";
  tunez.Kill(SIGKILL);
  tunez.Wait(5000);
  // Read only after Wait, so the updater is no longer there to change the journal.
  return ReadFileBytes(dir + "/tunez.dat-journal");
}
