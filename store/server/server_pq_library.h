// The server's client library, loaded only when a catalogue on a server is
// opened: a program whose catalogue is a file never maps it, nor the TLS,
// Kerberos and directory libraries it pulls in.
#pragma once

#include <libpq-fe.h>

namespace catalogue {

// The calls of the client library the server kind makes, by their own
// names. Only server_statement.cc hands SQL to them.
struct PqLibrary {
  decltype(&::PQconnectStartParams) PQconnectStartParams;
  decltype(&::PQconnectPoll) PQconnectPoll;
  decltype(&::PQsocket) PQsocket;
  decltype(&::PQstatus) PQstatus;
  decltype(&::PQerrorMessage) PQerrorMessage;
  decltype(&::PQfinish) PQfinish;
  decltype(&::PQsetNoticeProcessor) PQsetNoticeProcessor;
  decltype(&::PQconninfoParse) PQconninfoParse;
  decltype(&::PQconninfoFree) PQconninfoFree;
  decltype(&::PQconnectionNeedsPassword) PQconnectionNeedsPassword;
  decltype(&::PQenterPipelineMode) PQenterPipelineMode;
  decltype(&::PQsendQueryParams) PQsendQueryParams;
  decltype(&::PQpipelineSync) PQpipelineSync;
  decltype(&::PQflush) PQflush;
  decltype(&::PQconsumeInput) PQconsumeInput;
  decltype(&::PQisBusy) PQisBusy;
  decltype(&::PQgetResult) PQgetResult;
  decltype(&::PQtransactionStatus) PQtransactionStatus;
  decltype(&::PQgetCancel) PQgetCancel;
  decltype(&::PQfreeCancel) PQfreeCancel;
  decltype(&::PQcancel) PQcancel;
  decltype(&::PQresultStatus) PQresultStatus;
  decltype(&::PQresultErrorField) PQresultErrorField;
  decltype(&::PQresultErrorMessage) PQresultErrorMessage;
  decltype(&::PQclear) PQclear;
  decltype(&::PQntuples) PQntuples;
  decltype(&::PQnfields) PQnfields;
  decltype(&::PQgetvalue) PQgetvalue;
  decltype(&::PQgetlength) PQgetlength;
  decltype(&::PQgetisnull) PQgetisnull;
  decltype(&::PQcmdTuples) PQcmdTuples;
};

// The library, loaded on first use; null when it is not installed or lacks
// a call (then *why names the library).
const PqLibrary* Pq(const char** why);

}  // namespace catalogue
