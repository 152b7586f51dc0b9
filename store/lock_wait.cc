#include "lock_wait.h"

#include <time.h>
#include <unistd.h>

namespace catalogue {

long long NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

void PauseBriefly() {
  static unsigned spread = static_cast<unsigned>(getpid());
  spread = spread * 1103515245u + 12345u;
  usleep(1000 + (spread >> 16) % 7000);
}

// During the open only briefly: an engine that holds on to a shared lock
// while it waits for more could wait for ever on another that does the
// same, so the open lets go of the file and tries again.
int WaitForLock(void* lock_wait, int attempt) {
  auto* wait = static_cast<LockWait*>(lock_wait);
  long long now = NowMs();
  if (attempt == 0)
    wait->wait_deadline_ms = now + (wait->opening ? 20 : 1000);
  long long deadline = wait->wait_deadline_ms;
  if (wait->opening && wait->open_deadline_ms < deadline)
    deadline = wait->open_deadline_ms;
  if (now >= deadline) return 0;
  PauseBriefly();
  return 1;
}

}  // namespace catalogue
