#include "server/server_cancel.h"

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>

#include "signal_policy.h"

namespace catalogue {
namespace {

constexpr int kSlots = 8;
constexpr unsigned kChildSeconds = 5;

struct Slot {
  PGcancel* cancel = nullptr;
  volatile std::sig_atomic_t in_flight = 0;
};
Slot g_slots[kSlots];
const PqLibrary* g_pq = nullptr;

// The end of a run that a signal cuts short: every statement in flight.
void CancelAllInFlight() {
  for (int slot = 0; slot < kSlots; ++slot)
    if (g_slots[slot].in_flight) CancelFromChild(slot);
}

}  // namespace

int KeepCancel(const PqLibrary& pq, PGcancel* cancel) {
  if (cancel == nullptr) return -1;
  g_pq = &pq;
  SetUrgentStep(CancelAllInFlight);
  for (int slot = 0; slot < kSlots; ++slot) {
    if (g_slots[slot].cancel != nullptr) continue;
    g_slots[slot].in_flight = 0;
    g_slots[slot].cancel = cancel;
    return slot;
  }
  pq.PQfreeCancel(cancel);
  return -1;
}

void DropCancel(int slot) {
  if (slot < 0) return;
  g_slots[slot].in_flight = 0;
  PGcancel* cancel = g_slots[slot].cancel;
  g_slots[slot].cancel = nullptr;
  if (cancel != nullptr) g_pq->PQfreeCancel(cancel);
}

void SetInFlight(int slot, bool in_flight) {
  if (slot >= 0) g_slots[slot].in_flight = in_flight ? 1 : 0;
}

// The request opens a connection of its own, which a server that vanished
// never answers: a child sends it, holding none of this program's
// descriptors (so a pipe to whoever started the run, or the connection
// itself, closes when the run ends), and an alarm ends the child.
void CancelFromChild(int slot) {
  if (slot < 0 || g_slots[slot].cancel == nullptr) return;
  pid_t child = fork();
  if (child != 0) return;
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, nullptr);
  if (syscall(SYS_close_range, 0u, ~0u, 0u) != 0)
    for (int fd = 0; fd < 1024; ++fd) close(fd);  // a kernel without it
  struct sigaction by_default = {};
  by_default.sa_handler = SIG_DFL;
  sigaction(SIGALRM, &by_default, nullptr);
  sigset_t alarm_only;
  sigemptyset(&alarm_only);
  sigaddset(&alarm_only, SIGALRM);
  sigprocmask(SIG_UNBLOCK, &alarm_only, nullptr);
  alarm(kChildSeconds);
  char error[256];
  g_pq->PQcancel(g_slots[slot].cancel, error, sizeof error);
  _exit(0);
}

}  // namespace catalogue
