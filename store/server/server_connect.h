// The connection to the server a catalogue URI names: made without
// blocking, within the URI's connect_timeout or five seconds, and closed
// by its owner.
#pragma once

#include <libpq-fe.h>

#include "file_status.h"
#include "server/server_pq_library.h"

namespace catalogue {

class PgConnection {
 public:
  PgConnection() = default;
  ~PgConnection() { Close(); }
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;

  // Connects to `uri` by `deadline_ms` (NowMs clock) at the latest. "00",
  // or "30" (unreachable, too slow, a URI that cannot be read), "35" (no
  // such database), "37" (the login was refused); the server's reason is
  // then the report's third line. A signal meanwhile ends the run as
  // anywhere else.
  FileStatus Connect(const PqLibrary& pq, const char* uri);
  PGconn* get() const { return conn_; }
  bool Lost() const;
  // Lets go of the connection and every hold that belongs to it.
  void Close();

 private:
  const PqLibrary* pq_ = nullptr;
  PGconn* conn_ = nullptr;
};

// Notes `message` from the server for the report's third line, on one line,
// every byte that is not printable ASCII shown as '?', and the password of
// the catalogue's URI, wherever it appears, as "***".
void NoteServerMessage(const char* message);
// Each message noted from then on names the schema `name` first: the
// place a failure is about, as the search path chose it.
void NoteServerSchema(const char* name);

}  // namespace catalogue
