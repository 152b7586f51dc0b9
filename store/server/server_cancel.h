// Cancelling what a server runs for this program: a statement left running
// there when the run ends (a commit that waits for a standby that is down)
// would go on holding what it holds. The requests are made in advance, when
// a connection is made, so that a signal handler can send them.
#pragma once

#include <libpq-fe.h>

#include "server/server_pq_library.h"

namespace catalogue {

// Keeps `cancel` (from PQgetCancel; owned from now on) as the request of a
// connection: its slot, or -1 when every slot is taken (then nothing is
// kept and that connection's statements are not cancelled at the end).
int KeepCancel(const PqLibrary& pq, PGcancel* cancel);
// Frees the slot's request.
void DropCancel(int slot);
// Whether the slot's connection has a statement still to be answered.
void SetInFlight(int slot, bool in_flight);
// Sends the slot's request from a child process and returns at once; the
// child gives up after a few seconds. Async-signal-safe.
void CancelFromChild(int slot);

}  // namespace catalogue
