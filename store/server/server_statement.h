// Results that clear themselves, and the one way the server kind hands SQL
// to the server: a unit of work, one transaction sent in one round trip.
// Statements are SqlText, so no SQL sent to the server is ever built from
// data; their values are bound as bytes.
#pragma once

#include <libpq-fe.h>

#include <utility>

#include "file_status.h"
#include "server/server_connect.h"
#include "server/server_pq_library.h"
#include "status_mapping.h"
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
  // A statement the server did not run, since one before it failed.
  bool Skipped() const {
    return result_ != nullptr &&
           pq_->PQresultStatus(result_) == PGRES_PIPELINE_ABORTED;
  }

 private:
  void Clear() {
    if (result_ != nullptr) pq_->PQclear(result_);
    result_ = nullptr;
  }

  const PqLibrary* pq_ = nullptr;
  PGresult* result_ = nullptr;
};

// One unit of work, one transaction sent in one round trip (pipeline
// mode): one statement that pins every setting the work relies on for this
// transaction alone (the search path, the wait for a locked item, a
// durable commit), then the work's statements, then one sync, at which the
// server commits them all or, when one failed, none. So nothing any
// statement relies on outlives its transaction, and a pooler may lend
// another server connection to each unit. A load spreads one transaction
// from BEGIN to COMMIT over several units (kBegin, kWithin, kCommit).
class ServerUnit {
 public:
  enum class Span { kWhole, kBegin, kWithin, kCommit };
  enum class Access { kReadWrite, kReadOnly };
  // Values are raw bytes; rows come back as raw bytes (kBytes) or as text.
  enum class Rows { kBytes, kText };
  static constexpr int kMaxStatements = 8;
  static constexpr int kMaxValues = 8;

  explicit ServerUnit(PgConnection* conn) : conn_(conn) {}
  ServerUnit(const ServerUnit&) = delete;
  ServerUnit& operator=(const ServerUnit&) = delete;

  // Starts a new unit, the answers of the last one dropped. The open's
  // first unit begins finding the schema: it pins the first schema of the
  // session's own search path and answers its name (Schema()); every other
  // pins the connection's schema.
  void Begin(Span span = Span::kWhole, Access access = Access::kReadWrite);
  void BeginFindingSchema();
  // Adds a statement with `count` values; its answer is Answer(index), the
  // index returned.
  int Add(SqlText sql, int count = 0, const char* const* values = nullptr,
          const int* lengths = nullptr, Rows rows = Rows::kBytes);

  // In the open's first unit, before any Add: a statement that runs before
  // the pin, under the session's own search path, so it names everything
  // it uses with its schema (pg_catalog.).
  int AddBeforePin(SqlText sql, Rows rows = Rows::kText);

  // Sends the unit, after making the connection again if the server closed
  // it while idle: "00", or the status of why it could not be sent (noted).
  FileStatus Send();
  // Waits for every answer, for about ten seconds at most, and returns
  // "00" when every statement was done (and, but in kBegin and kWithin,
  // committed), or the status of the first failure, the server's words
  // noted for the report. When the time runs out the server is asked to
  // cancel the unit and the status is "30". A unit that failed is undone
  // on the server before this returns.
  FileStatus Take(Phase phase);
  // Send and Take. A unit that the server refused by ending the session
  // before it began (a restart, an idle limit: its first answer is the
  // server's goodbye) was not done at all, so it is sent once more, on a
  // connection made anew.
  FileStatus Run(Phase phase);
  bool sent() const { return sent_; }

  const PgResult& Answer(int index) const { return answers_[index]; }
  PgResult TakeAnswer(int index) { return std::move(answers_[index]); }
  // The schema the open's first unit found; null when the search path
  // names none that exists.
  const char* Schema() const;
  // The statement of the unit that failed (kMaxStatements: the pin, BEGIN
  // or COMMIT), or -1; and its SQLSTATE ("" when none came).
  int failed() const { return failed_; }
  const char* failed_sqlstate() const { return failed_sqlstate_; }

 private:
  struct Statement {
    SqlText sql = "";
    int count = 0;
    const char* values[kMaxValues] = {};
    int lengths[kMaxValues] = {};
    Rows rows = Rows::kBytes;
  };
  bool SendOne(const Statement& s);
  int Order(int* order) const;
  PGresult* NextResult(long long deadline_ms, bool* late);
  FileStatus Fail(const PgResult* result, Phase phase);
  void Undo();

  PgConnection* conn_;
  Span span_ = Span::kWhole;
  Access access_ = Access::kReadWrite;
  bool find_schema_ = false;
  Statement statements_[kMaxStatements];
  int count_ = 0;
  int unpinned_ = 0;
  PgResult answers_[kMaxStatements];
  PgResult pin_;
  int failed_ = -1;
  char failed_sqlstate_[6] = {};
  bool not_begun_ = false;
  bool sent_ = false;
};

}  // namespace catalogue
