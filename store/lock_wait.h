// How long a handle waits for a lock that another program holds.
#pragma once

namespace catalogue {

// The end of the one second an open may wait in all, and of the current
// wait for a lock. `opening` until the open has succeeded.
struct LockWait {
  long long open_deadline_ms = 0;
  bool opening = true;
  long long wait_deadline_ms = 0;
};

// The engine's busy handler; `lock_wait` is a LockWait. Non-zero to try
// again after a short pause, zero to give up: during the open after 20 ms
// (or at the open's deadline), later after one second.
int WaitForLock(void* lock_wait, int attempt);

// Milliseconds on a clock that never goes back.
long long NowMs();

// A short pause of varying length, so that programs that started together
// do not keep meeting each other.
void PauseBriefly();

}  // namespace catalogue
