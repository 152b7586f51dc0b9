// Results that clear themselves, and the only ways the server kind hands
// SQL to the server: a script of literal statements, and statements
// prepared once and run with their values bound as bytes. Both take
// SqlText, so no SQL sent to the server is ever built from data.
#pragma once

#include <libpq-fe.h>

#include <utility>

#include "server/server_pq_library.h"
#include "sql_text.h"

namespace catalogue {

class PgResult {
 public:
  PgResult() = default;
  PgResult(const PqLibrary* pq, PGresult* result) : pq_(pq), result_(result) {}
  ~PgResult() { Clear(); }
  PgResult(PgResult&& other) noexcept
      : pq_(other.pq_), result_(std::exchange(other.result_, nullptr)) {}
  PgResult& operator=(PgResult&& other) noexcept {
    if (this != &other) {
      Clear();
      pq_ = other.pq_;
      result_ = std::exchange(other.result_, nullptr);
    }
    return *this;
  }
  PgResult(const PgResult&) = delete;
  PgResult& operator=(const PgResult&) = delete;

  // Rows came back, or a command without rows was done.
  bool Ok() const {
    if (result_ == nullptr) return false;
    ExecStatusType s = pq_->PQresultStatus(result_);
    return s == PGRES_TUPLES_OK || s == PGRES_COMMAND_OK;
  }
  int Rows() const { return result_ == nullptr ? 0 : pq_->PQntuples(result_); }
  int Columns() const {
    return result_ == nullptr ? 0 : pq_->PQnfields(result_);
  }
  bool IsNull(int row, int column) const {
    return pq_->PQgetisnull(result_, row, column) != 0;
  }
  const char* Value(int row, int column) const {
    return pq_->PQgetvalue(result_, row, column);
  }
  int Length(int row, int column) const {
    return pq_->PQgetlength(result_, row, column);
  }
  // The rows a command changed, as the server counted them.
  const char* Changed() const {
    return result_ == nullptr ? "" : pq_->PQcmdTuples(result_);
  }
  // The five-character SQLSTATE of a failure, or null (no answer at all).
  const char* Sqlstate() const {
    return result_ == nullptr
               ? nullptr
               : pq_->PQresultErrorField(result_, PG_DIAG_SQLSTATE);
  }
  const char* Message() const {
    return result_ == nullptr ? "" : pq_->PQresultErrorMessage(result_);
  }

 private:
  void Clear() {
    if (result_ != nullptr) pq_->PQclear(result_);
    result_ = nullptr;
  }

  const PqLibrary* pq_ = nullptr;
  PGresult* result_ = nullptr;
};

// Runs every statement of `sql`, none with a value; results as text.
inline PgResult RunScript(const PqLibrary& pq, PGconn* conn, SqlText sql) {
  return PgResult(&pq, pq.PQexec(conn, sql.c_str()));
}

// A statement of the server kind: its name on the connection and its text.
struct ServerSql {
  const char* name;
  SqlText sql;
};

// Prepares `statement` on the connection unless *prepared: an empty
// result when it is ready, else the server's answer to the prepare.
inline PgResult PrepareOnce(const PqLibrary& pq, PGconn* conn,
                            const ServerSql& statement, bool* prepared) {
  if (*prepared) return PgResult();
  PgResult made(&pq, pq.PQprepare(conn, statement.name, statement.sql.c_str(),
                                  0, nullptr));
  if (!made.Ok()) return made;
  *prepared = true;
  return PgResult();
}

// Runs `statement`, preparing it first unless *prepared, with `count` (at
// most 4) values passed as raw bytes; its rows come back as raw bytes too.
inline PgResult RunPrepared(const PqLibrary& pq, PGconn* conn,
                            const ServerSql& statement, bool* prepared,
                            int count, const char* const* values,
                            const int* lengths) {
  PgResult made = PrepareOnce(pq, conn, statement, prepared);
  if (!*prepared) return made;
  const int formats[4] = {1, 1, 1, 1};
  if (count > 4) count = 4;
  return PgResult(&pq, pq.PQexecPrepared(conn, statement.name, count, values,
                                         lengths, formats, 1));
}

// As RunPrepared, but returns once the statement is sent: its answer is
// taken with TakeSent, and nothing else may be sent before. False when it
// could not be sent.
inline bool SendPrepared(const PqLibrary& pq, PGconn* conn,
                         const ServerSql& statement, bool* prepared, int count,
                         const char* const* values, const int* lengths) {
  PrepareOnce(pq, conn, statement, prepared);
  if (!*prepared) return false;
  const int formats[4] = {1, 1, 1, 1};
  if (count > 4) count = 4;
  return pq.PQsendQueryPrepared(conn, statement.name, count, values, lengths,
                                formats, 1) == 1;
}

// The answer to what SendPrepared sent, waited for; the connection is then
// free for the next statement.
inline PgResult TakeSent(const PqLibrary& pq, PGconn* conn) {
  PgResult answer(&pq, pq.PQgetResult(conn));
  while (PGresult* more = pq.PQgetResult(conn)) pq.PQclear(more);
  return answer;
}

}  // namespace catalogue
