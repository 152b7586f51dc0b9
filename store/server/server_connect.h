// The connection to the server a catalogue URI names: made without
// blocking, within the URI's connect_timeout or five seconds; made again
// before a unit of work when the server closed it while nothing was in
// flight; and closed by its owner. It holds nothing a statement relies on:
// every unit pins what it needs (server_statement.h).
#pragma once

#include <libpq-fe.h>

#include <string>

#include "file_status.h"
#include "server/server_pq_library.h"

namespace catalogue {

class PgConnection {
 public:
  PgConnection() = default;
  ~PgConnection() { Close(); }
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;

  // Connects to `uri` within the connect bound and keeps the URI for a
  // connection made again later. "00", or "30" (unreachable, too slow, a
  // URI that cannot be read), "35" (no such database), "37" (the login was
  // refused); the server's reason is then the report's third line. A
  // signal meanwhile ends the run as anywhere else.
  FileStatus Connect(const PqLibrary& pq, const char* uri);

  // Before a unit is sent: a connection that the server closed while
  // nothing was in flight (a restart, an idle limit, a failover) is made
  // again, within the connect bound. "00", or Connect's statuses.
  FileStatus Ready();

  PGconn* get() const { return conn_; }
  const PqLibrary& pq() const { return *pq_; }
  bool Lost() const;

  // Waits until more of an answer can be read: false at `deadline_ms`
  // (NowMs clock) or when the connection is lost.
  bool WaitForAnswer(long long deadline_ms);

  // Whether a statement sent on it is still to be answered in full. While
  // it is, the end of the run (by a signal too) asks the server to cancel
  // it, and so does Close.
  void SetInFlight(bool in_flight);

  // Asks the server to cancel what this connection is running, from a
  // child process, so that a server that cannot be reached holds up
  // nothing here.
  void Cancel();

  // The last thing the server said aside (a warning), "" when nothing.
  const std::string& last_notice() const { return last_notice_; }
  void ClearNotice() { last_notice_.clear(); }

  // Until a unit on it is done, the session's own settings are still to be
  // made (server_statement.h).
  bool fresh() const { return fresh_; }
  void SetSettled() { fresh_ = false; }

  // The catalogue's schema, found at the open, pinned by every unit.
  const std::string& schema() const { return schema_; }
  void set_schema(const char* schema) { schema_ = schema; }

  // Lets go of the connection, cancelling a statement still in flight.
  void Close();

 private:
  FileStatus Open();

  const PqLibrary* pq_ = nullptr;
  PGconn* conn_ = nullptr;
  std::string uri_;
  std::string schema_;
  std::string last_notice_;
  int slot_ = -1;  // its place among the connections a signal cancels
  bool in_flight_ = false;
  bool fresh_ = true;
};

// Notes `message` from the server for the report's third line, on one line,
// every byte that is not printable ASCII shown as '?', and the password of
// the catalogue's URI, wherever it appears, as "***".
void NoteServerMessage(const char* message);
// Each message noted from then on names the schema `name` first: the
// place a failure is about, as the search path chose it.
void NoteServerSchema(const char* name);

}  // namespace catalogue
