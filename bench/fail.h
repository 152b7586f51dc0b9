// Ends the bench with a message on standard error: for a set-up or a run
// that went wrong, after which no figure would mean anything.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace bench {

[[noreturn]] inline void Fail(const std::string& what) {
  std::fprintf(stderr, "bench: %s\n", what.c_str());
  std::exit(1);
}

}  // namespace bench
