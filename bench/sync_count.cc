/*
 * Runs the launch under strace with its folder, input, output and environment unchanged, then
 * counts the sync calls in the log.
 */
#include "sync_count.h"

#include <fstream>
#include <string>

namespace bench {

int SyncsOf(const Launch& launch, const std::string& scratch) {
  std::string log = scratch + "/syncs.txt";
  Launch traced("/usr/bin/strace", launch.dir);
  traced.args = {"-f", "-qq", "-e", "trace=fsync,fdatasync", "-o", log,
                 launch.path};
  traced.args.insert(traced.args.end(), launch.args.begin(), launch.args.end());
  traced.input = launch.input;
  traced.output = launch.output;
  traced.env = launch.env;
  RunTimed(traced);
  std::ifstream in(log);
  int syncs = 0;
  for (std::string line; std::getline(in, line);)
    if (line.find("sync(") != std::string::npos) ++syncs;
  return syncs;
}

}  // namespace bench
