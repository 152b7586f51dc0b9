// A program's memory at the moment it exits, read by the bench while the
// kernel holds the process at its exit: its private (anonymous) resident
// memory and its peak resident memory. The allocator is told never to give
// memory back, so what it held at its peak is still held at the exit.
#pragma once

#include "timed_process.h"

namespace bench {

struct ExitMemory {
  double rss_anon_kib = 0;  // private memory: the heap, stacks, data
  double hwm_kib = 0;       // peak resident memory, the libraries' pages too
};

// Runs `launch` to its end (its env, input and output as RunTimed has
// them). A run that does not exit with 0 ends the bench.
ExitMemory RunForMemory(const Launch& launch);

}  // namespace bench
