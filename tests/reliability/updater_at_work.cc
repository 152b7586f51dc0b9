#include "updater_at_work.h"

#include <signal.h>

#include "temp_dir.h"

bool StartAddingUpdater(ProgramProcess& tunez, const std::string& dir,
                        int adds, const std::string& title,
                        const std::vector<std::string>& launcher) {
  std::vector<std::string> argv = launcher;
  argv.push_back(BuiltProgram("TUNEZ"));
  if (!tunez.Start(InDir(dir, argv))) return false;
  std::string input;
  for (int i = 0; i < adds; ++i) input += title + "\rCD\rSOMEONE\rY\r";
  tunez.Send(input);
  return tunez.PumpUntil(
      [adds](const std::string& out) {
        return CountOf(out, "ADD ANOTHER MUSIC RECORD (Y/N)?") >= adds;
      },
      ProgramProcess::NowUs() + 20000000);
}

std::string KillUpdaterAfterAdds(const std::string& dir, int adds,
                                 const std::vector<std::string>& launcher) {
  ProgramProcess tunez;
  if (!StartAddingUpdater(tunez, dir, adds, "KILLED", launcher)) return "";
  tunez.Kill(SIGKILL);
  tunez.Wait(5000);
  return ReadFileBytes(dir + "/tunez.dat-journal");
}
