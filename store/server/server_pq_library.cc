/*
 * Loads the PostgreSQL client library at run time and fills a table of pointers to its functions.
 * Pq does this on its first call and keeps the outcome, so later calls get the same table or the
 * same failure without another try.
 */
#include "server/server_pq_library.h"

#include <dlfcn.h>

namespace catalogue {
namespace {

// The name carries the library's ABI number; the plain libpq.so usually comes with the development
// files alone.
constexpr char kLibrary[] = "libpq.so.5";

// Call is deduced from the field, so the pointer gets the signature libpq-fe.h declares; nothing
// checks that the name matches the field.
template <typename Call>
bool Find(void* handle, const char* name, Call* call) {
  *call = reinterpret_cast<Call>(dlsym(handle, name));
  return *call != nullptr;
}

// Stops at the first call missing, leaving the table part filled. A field added to PqLibrary needs
// its line here, or it stays null although the load succeeds.
bool FindAll(void* h, PqLibrary* pq) {
  return Find(h, "PQconnectStartParams", &pq->PQconnectStartParams) &&
         Find(h, "PQconnectPoll", &pq->PQconnectPoll) &&
         Find(h, "PQsocket", &pq->PQsocket) &&
         Find(h, "PQstatus", &pq->PQstatus) &&
         Find(h, "PQerrorMessage", &pq->PQerrorMessage) &&
         Find(h, "PQfinish", &pq->PQfinish) &&
         Find(h, "PQsetNoticeProcessor", &pq->PQsetNoticeProcessor) &&
         Find(h, "PQconninfoParse", &pq->PQconninfoParse) &&
         Find(h, "PQconninfoFree", &pq->PQconninfoFree) &&
         Find(h, "PQconnectionNeedsPassword",
              &pq->PQconnectionNeedsPassword) &&
         Find(h, "PQenterPipelineMode", &pq->PQenterPipelineMode) &&
         Find(h, "PQsendQueryParams", &pq->PQsendQueryParams) &&
         Find(h, "PQpipelineSync", &pq->PQpipelineSync) &&
         Find(h, "PQflush", &pq->PQflush) &&
         Find(h, "PQconsumeInput", &pq->PQconsumeInput) &&
         Find(h, "PQisBusy", &pq->PQisBusy) &&
         Find(h, "PQgetResult", &pq->PQgetResult) &&
         Find(h, "PQtransactionStatus", &pq->PQtransactionStatus) &&
         Find(h, "PQgetCancel", &pq->PQgetCancel) &&
         Find(h, "PQfreeCancel", &pq->PQfreeCancel) &&
         Find(h, "PQcancel", &pq->PQcancel) &&
         Find(h, "PQresultStatus", &pq->PQresultStatus) &&
         Find(h, "PQresultErrorField", &pq->PQresultErrorField) &&
         Find(h, "PQresultErrorMessage", &pq->PQresultErrorMessage) &&
         Find(h, "PQclear", &pq->PQclear) &&
         Find(h, "PQntuples", &pq->PQntuples) &&
         Find(h, "PQnfields", &pq->PQnfields) &&
         Find(h, "PQgetvalue", &pq->PQgetvalue) &&
         Find(h, "PQgetlength", &pq->PQgetlength) &&
         Find(h, "PQgetisnull", &pq->PQgetisnull) &&
         Find(h, "PQcmdTuples", &pq->PQcmdTuples);
}

}  // namespace

const PqLibrary* Pq(const char** why) {
  static PqLibrary pq;
  static int state = 0;  // 0 not tried, 1 loaded, -1 not there
  if (state == 0) {
    // Never closed: the run ends with the library in place.
    void* handle = dlopen(kLibrary, RTLD_LAZY | RTLD_LOCAL);
    // A null handle must not reach dlsym, which on glibc would take it as a search of the
    // program's own symbols. A library that lacks a call counts as not there.
    state = handle != nullptr && FindAll(handle, &pq) ? 1 : -1;
  }
  if (state == 1) return &pq;
  if (why != nullptr)
    *why = "the PostgreSQL client library libpq.so.5 could not be loaded";
  return nullptr;
}

}  // namespace catalogue
