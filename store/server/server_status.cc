#include "server/server_status.h"

#include <cstring>

namespace catalogue {

FileStatus StatusOfServer(const char* sqlstate, bool connection_lost,
                          Phase phase) {
  if (connection_lost || sqlstate == nullptr || std::strlen(sqlstate) != 5)
    return kIoFailure;
  auto is = [sqlstate](const char* code) {
    return std::strncmp(sqlstate, code, std::strlen(code)) == 0;
  };
  if (is("23505")) return kDuplicateKey;
  if (is("53100")) return kNoRoom;  // disk full
  if (is("28") || is("42501") || is("25006")) return kReadOnly;
  if (is("3D000") || is("3F000")) return kMissing;  // no database, schema
  if (is("42P01")) return phase == Phase::kOpen ? kMissing : kIoFailure;
  // At the open: a name the catalogue needs taken by something else, or a
  // table of its name with other columns.
  if (is("42P07") || is("42703") || is("42804"))
    return phase == Phase::kOpen ? kNotCatalogue : kIoFailure;
  // A wait of more than a second for an item or table another session is
  // changing (lock_timeout), a deadlock, a conflict of snapshots.
  if (is("55P03") || is("40001") || is("40P01")) return kLockConflict;
  return kIoFailure;  // 08 connection, 57P shutdown, 53200 memory, others
}

FileStatus StatusOfLogin(const char* message, bool needs_password) {
  if (needs_password) return kReadOnly;
  auto says = [message](const char* words) {
    return std::strstr(message, words) != nullptr;
  };
  if (says("authentication failed") || says("no pg_hba.conf entry") ||
      says("permission denied") || says("not permitted to log in") ||
      (says("role \"") && says("does not exist")))
    return kReadOnly;
  if (says("database \"") && says("does not exist")) return kMissing;
  return kIoFailure;
}

}  // namespace catalogue
