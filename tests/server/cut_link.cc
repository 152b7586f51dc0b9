/*
 * Puts the calling process in one new network namespace and a forked child in a second, then has a
 * script join, cut and mend the link between them. The child's pid names the client's namespace to
 * the script and to nsenter, so the child must live as long as the link is used.
 */
#include "cut_link.h"

#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "test_server.h"

CutLink::CutLink() {
  if (geteuid() != 0) {
    unavailable_ = "network namespaces need root here";
    return;
  }
  if (unshare(CLONE_NEWNET) != 0) {
    unavailable_ = std::string("no network namespace: ") + std::strerror(errno);
    return;
  }
  int ready[2];
  if (pipe(ready) != 0) {
    unavailable_ = std::strerror(errno);
    return;
  }
  holder_ = fork();
  if (holder_ == 0) {
    // Ends with the test, however the test ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The child starts in the namespace its parent has just entered, so it needs another unshare.
    char made = unshare(CLONE_NEWNET) == 0 ? 'y' : 'n';
    if (write(ready[1], &made, 1) != 1) _exit(1);
    for (;;) pause();
  }
  // With this end closed, a child that dies early gives end of file below instead of a read that
  // blocks forever.
  close(ready[1]);
  char made = 'n';
  if (holder_ < 0 || read(ready[0], &made, 1) != 1 || made != 'y')
    unavailable_ = "the client's namespace was not made";
  close(ready[0]);
  if (unavailable_.empty() &&
      !RunTestScript("pg_test_link.sh", {"join", std::to_string(holder_)}))
    unavailable_ = "the two namespaces could not be joined (ip link add veth)";
}

CutLink::~CutLink() {
  // After a failed or skipped fork holder_ is -1, and kill(-1) would signal every process it may.
  if (holder_ <= 0) return;
  kill(holder_, SIGKILL);
  waitpid(holder_, nullptr, 0);
}

void CutLink::OnTheClientSide(harness::ChildOptions* options) const {
  std::string program = options->file.empty() ? options->argv[0] : options->file;
  options->file = "/usr/bin/nsenter";
  options->argv.insert(options->argv.begin(),
                       {"nsenter", "--net=/proc/" + std::to_string(holder_) + "/ns/net",
                        "--", program});
  // The program's own argv[0] is replaced by its path.
  options->argv.erase(options->argv.begin() + 4);
}

bool CutLink::Cut(bool replies_only) const {
  std::vector<std::string> args = {"cut", std::to_string(holder_)};
  if (replies_only) args.push_back("replies");
  return RunTestScript("pg_test_link.sh", args);
}

bool CutLink::Mend() const {
  return RunTestScript("pg_test_link.sh", {"mend", std::to_string(holder_)});
}
