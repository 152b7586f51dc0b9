#include "server/server_statement.h"

#include <cstdio>
#include <cstring>

#include "lock_wait.h"
#include "run_end.h"
#include "server/server_sql.h"
#include "server/server_status.h"

namespace catalogue {
namespace {

// A commit that waits for a synchronous standby that is down would wait
// for ever; about ten seconds is what a counter waits before it is told.
constexpr long long kAnswerBoundMs = 10000;
// After the cancel, how long the server's own words are waited for.
constexpr long long kCancelledMs = 2000;

}  // namespace

void ServerUnit::Begin(Span span, Access access) {
  span_ = span;
  access_ = access;
  find_schema_ = false;
  count_ = 0;
  unpinned_ = 0;
  failed_ = -1;
  for (PgResult& answer : answers_) answer = PgResult();
  pin_ = PgResult();
}

void ServerUnit::BeginFindingSchema() {
  Begin();
  find_schema_ = true;
}

int ServerUnit::AddBeforePin(SqlText sql, Rows rows) {
  int index = Add(sql, 0, nullptr, nullptr, rows);
  unpinned_ = count_;
  return index;
}

int ServerUnit::Add(SqlText sql, int count, const char* const* values,
                    const int* lengths, Rows rows) {
  Statement& s = statements_[count_];
  s.sql = sql;
  s.count = count < kMaxValues ? count : kMaxValues;
  for (int i = 0; i < s.count; ++i) {
    s.values[i] = values[i];
    s.lengths[i] = lengths[i];
  }
  s.rows = rows;
  return count_++;
}

bool ServerUnit::SendOne(const Statement& s) {
  const int formats[kMaxValues] = {1, 1, 1, 1, 1, 1, 1, 1};
  return conn_->pq().PQsendQueryParams(
             conn_->get(), s.sql.c_str(), s.count, nullptr, s.values,
             s.lengths, formats, s.rows == Rows::kBytes ? 1 : 0) == 1;
}

namespace {

// What a unit sends besides its statements.
constexpr int kPin = -1, kBegin = -2, kCommit = -3, kSessionSettings = -4;

}  // namespace

// What is sent, in order. A whole unit is the one implicit transaction of
// its pipeline, committed at its sync (and undone there when a statement
// fails); a load's units carry one transaction from BEGIN to COMMIT. The
// statements that run before the pin come first; a connection's first unit
// sets the session's settings too.
int ServerUnit::Order(int* order) const {
  bool pins = span_ == Span::kWhole || span_ == Span::kBegin;
  int n = 0;
  if (span_ == Span::kBegin) order[n++] = kBegin;
  for (int i = 0; i < unpinned_; ++i) order[n++] = i;
  if (pins && conn_->fresh()) order[n++] = kSessionSettings;
  if (pins) order[n++] = kPin;
  for (int i = unpinned_; i < count_; ++i) order[n++] = i;
  if (span_ == Span::kCommit) order[n++] = kCommit;
  return n;
}

FileStatus ServerUnit::Send() {
  for (PgResult& answer : answers_) answer = PgResult();
  pin_ = PgResult();
  failed_ = -1;
  failed_sqlstate_[0] = '\0';
  // A transaction is never carried on on a connection made anew.
  if (span_ == Span::kWhole || span_ == Span::kBegin) {
    FileStatus status = conn_->Ready();
    if (!status.Ok()) return status;
  } else if (conn_->Lost()) {
    NoteServerMessage("the connection to the server was lost in the middle "
                      "of a transaction");
    return kIoFailure;
  }
  conn_->ClearNotice();
  Statement begin, commit, session, pin;
  begin.sql = kBeginSql;
  commit.sql = kCommitSql;
  session.sql = kSessionSettingsSql;
  if (find_schema_) {
    pin.sql = kPinFoundSchemaSql;
    pin.rows = Rows::kText;
  } else {
    pin.sql = access_ == Access::kReadOnly ? kPinReadingSql : kPinSql;
    pin.count = 1;
    pin.values[0] = conn_->schema().c_str();
    pin.lengths[0] = static_cast<int>(conn_->schema().size());
  }
  int order[kMaxStatements + 4];
  int n = Order(order);
  bool sent = true;
  for (int i = 0; sent && i < n; ++i) {
    const Statement& s = order[i] >= 0              ? statements_[order[i]]
                         : order[i] == kPin          ? pin
                         : order[i] == kBegin        ? begin
                         : order[i] == kCommit       ? commit
                                                     : session;
    sent = SendOne(s);
  }
  if (sent) sent = conn_->pq().PQpipelineSync(conn_->get()) == 1;
  if (!sent) {
    // Whatever part of it reached the server is undone with the
    // connection; the next unit makes a new one.
    NoteServerMessage(conn_->pq().PQerrorMessage(conn_->get()));
    conn_->Close();
    return kIoFailure;
  }
  conn_->SetInFlight(true);
  sent_ = true;
  return kSuccess;
}

// The next answer, or null when the connection is lost or, *late, the
// deadline has passed.
PGresult* ServerUnit::NextResult(long long deadline_ms, bool* late) {
  const PqLibrary& pq = conn_->pq();
  while (pq.PQisBusy(conn_->get()) == 1) {
    if (conn_->WaitForAnswer(deadline_ms)) continue;
    *late = !conn_->Lost() && NowMs() >= deadline_ms;
    return nullptr;
  }
  return pq.PQgetResult(conn_->get());
}

FileStatus ServerUnit::Run(Phase phase) {
  FileStatus status = Send();
  if (status.Ok()) status = Take(phase);
  bool again = not_begun_ && conn_->Lost() &&
               (span_ == Span::kWhole || span_ == Span::kBegin);
  if (again) status = Send();
  if (again && status.Ok()) status = Take(phase);
  return status;
}

FileStatus ServerUnit::Take(Phase phase) {
  sent_ = false;
  not_begun_ = false;
  const PqLibrary& pq = conn_->pq();
  int order[kMaxStatements + 4];
  int expected = Order(order);
  long long deadline = NowMs() + kAnswerBoundMs;
  bool late = false, cancelled = false, whole = false;
  PgResult failure;
  for (int i = 0; i <= expected;) {
    PGresult* next = NextResult(deadline, &late);
    if (next == nullptr && late && !cancelled) {
      // Asked to stop, the server answers with its own words: the commit
      // may be done here but not on the standby it waits for.
      conn_->Cancel();
      cancelled = true;
      late = false;
      deadline = NowMs() + kCancelledMs;
      continue;
    }
    if (next == nullptr) break;  // lost, or no answer even to the cancel
    PgResult answer(&pq, next);
    if (i == expected) {
      whole = pq.PQresultStatus(next) == PGRES_PIPELINE_SYNC;
      break;
    }
    // Each statement's answer is followed by a null, but for the sync's.
    if (pq.PQresultStatus(next) != PGRES_PIPELINE_SYNC)
      while (PGresult* more = NextResult(deadline, &late)) pq.PQclear(more);
    int statement = order[i];
    if (!answer.Ok() && !answer.Skipped() && failed_ < 0) {
      // The server's goodbye as the first answer: it ended the session
      // before it read the unit, since answers come in order.
      not_begun_ = i == 0 && answer.Sqlstate() != nullptr &&
                   std::strncmp(answer.Sqlstate(), "57P", 3) == 0;
      failed_ = statement >= 0 ? statement : kMaxStatements;
      const char* state = answer.Sqlstate();
      std::snprintf(failed_sqlstate_, sizeof failed_sqlstate_, "%s",
                    state != nullptr ? state : "");
      failure = std::move(answer);
    } else if (statement == kPin) {
      pin_ = std::move(answer);
    } else if (statement >= 0) {
      answers_[statement] = std::move(answer);
    }
    ++i;
  }
  if (whole) {
    conn_->SetInFlight(false);
    if (failed_ < 0) conn_->SetSettled();
  }
  if (cancelled) {
    const std::string& notice = conn_->last_notice();
    NoteServerMessage(!notice.empty() ? notice.c_str()
                      : failed_ >= 0  ? failure.Message()
                                      : "no answer from the server within ten "
                                        "seconds");
    if (!whole) conn_->Close();
    return kIoFailure;
  }
  if (!whole) {
    const char* message = failed_ >= 0 ? failure.Message() : "";
    NoteServerMessage(message[0] != '\0' ? message
                                         : pq.PQerrorMessage(conn_->get()));
    // What the server made of the unit is not known: never sent again.
    conn_->SetInFlight(false);
    conn_->Close();
    return kIoFailure;
  }
  if (failed_ < 0) return kSuccess;
  FileStatus status = Fail(&failure, phase);
  Undo();
  return status;
}

FileStatus ServerUnit::Fail(const PgResult* result, Phase phase) {
  const char* message = result->Message();
  if (message == nullptr || message[0] == '\0')
    message = conn_->pq().PQerrorMessage(conn_->get());
  NoteServerMessage(message);
  return StatusOfServer(result->Sqlstate(), conn_->Lost(), phase);
}

// A transaction left open by a failure is ended at once: a pooler lends
// its server connection to no one else meanwhile.
void ServerUnit::Undo() {
  if (conn_->Lost()) return;
  PGTransactionStatusType state = conn_->pq().PQtransactionStatus(conn_->get());
  if (state != PQTRANS_INERROR && state != PQTRANS_INTRANS) return;
  ServerUnit rollback(conn_);
  rollback.Begin(Span::kWithin);
  rollback.Add(kRollbackSql);
  // Quietly: the failure already said is what is reported.
  std::string said = FailureDetail();
  rollback.Run(Phase::kOperation);
  SetFailureDetail(said.c_str());
}

const char* ServerUnit::Schema() const {
  if (pin_.Rows() != 1 || pin_.IsNull(0, 0)) return nullptr;
  return pin_.Value(0, 0);
}

}  // namespace catalogue
