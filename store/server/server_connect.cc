#include "server/server_connect.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "server/server_status.h"
#include "status_mapping.h"
#include "lock_wait.h"
#include "run_end.h"
#include "server/server_cancel.h"
#include "server/server_uri_secrets.h"

namespace catalogue {
namespace {

constexpr long long kDefaultConnectMs = 5000;

// The passwords of the URI being used, in every form they may be met in.
std::vector<std::string> g_secrets;
// The catalogue's schema, once the open has found it.
std::string g_schema;

// What the URI asks, read by the client library: "" when it can be used,
// else why not. Notes its passwords and its connect_timeout (0 when it
// sets none).
const char* ReadUri(const PqLibrary& pq, const char* uri,
                    long long* timeout_ms) {
  UriSecrets secrets = SecretsOf(&pq, uri);
  // Kept from every URI of the run, each once (a reconnect reads the same
  // URI again): a message may come later from any.
  auto keep = [](std::string secret) {
    if (std::find(g_secrets.begin(), g_secrets.end(), secret) == g_secrets.end())
      g_secrets.push_back(std::move(secret));
  };
  for (const std::string& secret : secrets.read) keep(secret);
  std::string text = uri;
  for (const auto& [first, last] : secrets.written)
    keep(text.substr(first, last - first));
  *timeout_ms = 0;
  static constexpr char kUnreadable[] =
      "the catalogue's URI (TUNEZ_CATALOGUE) cannot be read";
  if (!secrets.readable) return kUnreadable;
  // Connecting would send a part of the password to a name server or a
  // server as a host, a port or a database's name.
  if (secrets.misread)
    return "the catalogue's URI cannot be read as written: a '@' or '/' in "
           "its password must be written %40 or %2F (or the password kept "
           "in ~/.pgpass or PGPASSWORD)";
  char* error = nullptr;
  PQconninfoOption* options = pq.PQconninfoParse(uri, &error);
  if (error != nullptr) std::free(error);
  if (options == nullptr) return kUnreadable;
  for (PQconninfoOption* o = options; o->keyword != nullptr; ++o)
    if (o->val != nullptr && std::strcmp(o->keyword, "connect_timeout") == 0)
      *timeout_ms = std::atoll(o->val) * 1000;
  pq.PQconninfoFree(options);
  return "";
}

void Redact(std::string* text, const std::string& secret) {
  if (secret.empty()) return;
  for (std::size_t at = text->find(secret); at != std::string::npos;
       at = text->find(secret, at + 3))
    text->replace(at, secret.size(), "***");
}

// Waits until the socket is ready as `polling` asks, or the deadline.
bool WaitForSocket(int fd, PostgresPollingStatusType polling,
                   long long deadline_ms) {
  for (;;) {
    long long left = deadline_ms - NowMs();
    if (left <= 0) return false;
    pollfd p{fd, static_cast<short>(polling == PGRES_POLLING_READING ? POLLIN
                                                                      : POLLOUT),
             0};
    int n = poll(&p, 1, static_cast<int>(left));
    if (n > 0) return true;
    if (n == 0) return false;
    if (errno != EINTR) return false;
  }
}

}  // namespace

void NoteServerSchema(const char* name) { g_schema = name; }

void NoteServerMessage(const char* message) {
  std::string text;
  bool space = false;
  std::string named =
      g_schema.empty() ? message : "schema \"" + g_schema + "\": " + message;
  for (const char* p = named.c_str(); *p != '\0'; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
    if (blank) {
      space = !text.empty();
      continue;
    }
    if (space) text += ' ';
    space = false;
    text += c >= 0x21 && c < 0x7F ? static_cast<char>(c) : '?';
  }
  for (const std::string& secret : g_secrets) Redact(&text, secret);
  SetFailureDetail(text.c_str());
}

FileStatus PgConnection::Connect(const PqLibrary& pq, const char* uri) {
  Close();
  pq_ = &pq;
  uri_ = uri;
  return Open();
}

FileStatus PgConnection::Open() {
  long long timeout_ms = 0;
  if (const char* why = ReadUri(*pq_, uri_.c_str(), &timeout_ms);
      why[0] != '\0') {
    NoteServerMessage(why);
    return kIoFailure;
  }
  // As the client library does: a timeout of 1 s counts as 2.
  if (timeout_ms <= 0) timeout_ms = kDefaultConnectMs;
  if (timeout_ms < 2000) timeout_ms = 2000;
  long long deadline = NowMs() + timeout_ms;

  // Later values win: the URI's own settings over these. Keepalives and
  // the user timeout notice a server machine that vanished while a program
  // waits for it.
  const char* const keywords[] = {
      "fallback_application_name", "keepalives", "keepalives_idle",
      "keepalives_interval", "keepalives_count", "tcp_user_timeout",
      "dbname", nullptr};
  std::string name = ProgramName();
  name.erase(name.find_last_not_of(' ') + 1);
  const char* const values[] = {name.c_str(), "1", "10", "5", "3", "30000",
                                uri_.c_str(), nullptr};
  const PqLibrary& pq = *pq_;
  conn_ = pq.PQconnectStartParams(keywords, values, 1);
  if (conn_ == nullptr) return StatusOfFinding(Finding::kOutOfMemory);
  PostgresPollingStatusType polling = PGRES_POLLING_WRITING;
  while (pq.PQstatus(conn_) != CONNECTION_BAD && polling != PGRES_POLLING_OK &&
         polling != PGRES_POLLING_FAILED) {
    if (!WaitForSocket(pq.PQsocket(conn_), polling, deadline)) {
      NoteServerMessage("no answer from the server within the time to connect");
      return kIoFailure;
    }
    polling = pq.PQconnectPoll(conn_);
  }
  if (polling != PGRES_POLLING_OK || pq.PQstatus(conn_) != CONNECTION_OK) {
    const char* message = pq.PQerrorMessage(conn_);
    NoteServerMessage(message);
    return StatusOfLogin(message, pq.PQconnectionNeedsPassword(conn_) != 0);
  }
  pq.PQsetNoticeProcessor(
      conn_,
      [](void* self, const char* message) {
        static_cast<PgConnection*>(self)->last_notice_ = message;
      },
      this);
  // Every unit is sent in one go and its answers read after (pipeline
  // mode); the cancel request is made now, for a signal to send.
  if (pq.PQenterPipelineMode(conn_) != 1) {
    NoteServerMessage(pq.PQerrorMessage(conn_));
    return kIoFailure;
  }
  slot_ = KeepCancel(pq, pq.PQgetCancel(conn_));
  fresh_ = true;
  return kSuccess;
}

FileStatus PgConnection::Ready() {
  if (conn_ != nullptr && !Lost()) {
    // Nothing is owed to an idle connection, so what can be read now is
    // the server saying goodbye (a restart, an idle limit): read it all,
    // up to the close.
    int fd = pq_->PQsocket(conn_);
    for (int read = 0; read < 64 && !Lost(); ++read) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, read == 0 ? 0 : 20) <= 0) break;
      if (pq_->PQconsumeInput(conn_) != 1) break;
    }
  }
  if (conn_ != nullptr && !Lost()) return kSuccess;
  Close();
  return Open();
}

bool PgConnection::WaitForAnswer(long long deadline_ms) {
  if (Lost()) return false;
  return WaitForSocket(pq_->PQsocket(conn_), PGRES_POLLING_READING,
                       deadline_ms) &&
         pq_->PQconsumeInput(conn_) == 1;
}

void PgConnection::SetInFlight(bool in_flight) {
  in_flight_ = in_flight;
  catalogue::SetInFlight(slot_, in_flight);
}

void PgConnection::Cancel() { CancelFromChild(slot_); }

bool PgConnection::Lost() const {
  return conn_ == nullptr || pq_->PQstatus(conn_) == CONNECTION_BAD;
}

void PgConnection::Close() {
  if (in_flight_) Cancel();
  in_flight_ = false;
  DropCancel(slot_);
  slot_ = -1;
  if (conn_ != nullptr) pq_->PQfinish(conn_);
  conn_ = nullptr;
}

}  // namespace catalogue
