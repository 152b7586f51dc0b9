// Preloaded into a program by a test: every read of standard input first
// sleeps 300 ms, which widens the moment between a wait that saw a key
// and the read that takes it, where a signal once went missing.
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
  using Read = ssize_t (*)(int, void*, size_t);
  static Read real = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "read"));
  if (fd == 0) {
    timespec pause = {0, 300000000};
    nanosleep(&pause, nullptr);
  }
  return real(fd, buffer, count);
}
