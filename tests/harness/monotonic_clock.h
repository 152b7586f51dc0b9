// The clock every deadline of the harness is measured on.
#pragma once

#include <time.h>

namespace harness {

// Microseconds and milliseconds on the monotonic clock.
inline long long NowUs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000000LL + ts.tv_nsec / 1000;
}
inline long long NowMs() { return NowUs() / 1000; }

}  // namespace harness
