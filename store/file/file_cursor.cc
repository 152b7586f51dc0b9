/*
 * Streams the items of one key order out of prepared statements that the catalogue holds. A seek
 * goes through Ready, which parks the statement before it, picks the one for the key and the kind
 * of seek, and keeps it in stmt_. The seek then binds its place, if it has one, and Next steps the
 * statement and copies out a row at a time. Next parks the cursor at the end and on a failure, so
 * another seek must come before the next read.
 */
#include "file/file_cursor.h"

#include <cstring>

#include "file/file_catalogue.h"
#include "file/file_sql.h"
#include "key_bounds.h"
#include "status_mapping.h"

namespace catalogue {

// One statement of a key order, by its name in both KeyOrderStatements and
// KeyOrderSql.
struct OrderQuery {
  SqliteStmt KeyOrderStatements::*statement;
  SqlText KeyOrderSql::*sql;
};

namespace {

constexpr OrderQuery kSeek{&KeyOrderStatements::seek, &KeyOrderSql::seek};
constexpr OrderQuery kFrom{&KeyOrderStatements::from, &KeyOrderSql::from};
constexpr OrderQuery kAfter{&KeyOrderStatements::after, &KeyOrderSql::after};
constexpr OrderQuery kLast{&KeyOrderStatements::last, &KeyOrderSql::last};

// Copies the statement's current row into `item`, each field once, after
// one length check a column; false, `item` untouched, when a stored field
// is not a byte string of its width (a damaged file).
bool CopyRow(sqlite3_stmt* s, Listem& item) {
  char* fields[] = {item.number, item.title, item.package, item.artist};
  const std::size_t widths[] = {sizeof item.number, sizeof item.title,
                                sizeof item.package, sizeof item.artist};
  const void* bytes[4];
  for (int i = 0; i < 4; ++i) {
    bytes[i] = sqlite3_column_blob(s, i);
    // A NULL or empty value comes as a null pointer with length 0, so this test also keeps it out
    // of the memcpy.
    if (static_cast<std::size_t>(sqlite3_column_bytes(s, i)) != widths[i])
      return false;
  }
  for (int i = 0; i < 4; ++i) std::memcpy(fields[i], bytes[i], widths[i]);
  return true;
}

}  // namespace

FileStatus FileCursor::Ready(Key key, const OrderQuery& query) {
  Park();
  key_ = key;
  int i = KeyIndex(key);
  FileStatus status = kSuccess;
  // A failure stores null here, so a seek that failed leaves nothing to step.
  stmt_ = file_.Ready(file_.statements_->orders[i].*query.statement,
                      kKeyOrderSql[i].*query.sql, &status);
  return status;
}

void FileCursor::BindPlace(const Listem& item) {
  // The copy keeps the bound values steady while Next writes rows into the caller's item, which
  // may be this same one.
  place_ = item;
  stmt_->BindBytes(1, FieldOf(place_, key_),
                   static_cast<int>(Declaration(key_).length));
  stmt_->BindBytes(2, place_.number, sizeof place_.number);
}

FileStatus FileCursor::SeekFrom(Key key, const unsigned char* bound,
                                std::size_t len) {
  FileStatus status = Ready(key, kSeek);
  if (!status.Ok()) return status;
  // Ready has parked the old statement by now, so no running statement sees bound_ change.
  std::memcpy(bound_, bound, len);
  stmt_->BindBytes(1, bound_, static_cast<int>(len));
  return kSuccess;
}

FileStatus FileCursor::SeekAt(Key key, const Listem& item) {
  FileStatus status = Ready(key, kFrom);
  if (status.Ok()) BindPlace(item);
  return status;
}

FileStatus FileCursor::SeekAfter(Key key, const Listem& item) {
  FileStatus status = Ready(key, kAfter);
  if (status.Ok()) BindPlace(item);
  return status;
}

FileStatus FileCursor::SeekLast(Key key) { return Ready(key, kLast); }

FileStatus FileCursor::Next(Listem& item) {
  int rc = stmt_->Step();
  if (rc == SQLITE_ROW) {
    if (CopyRow(stmt_->get(), item)) return kSuccess;
    Park();
    return StatusOfFinding(Finding::kDamagedField);
  }
  // Taken before Park, which lets go of the statement that holds it.
  int step_errno = stmt_->step_errno();
  Park();
  return rc == SQLITE_DONE ? kAtEnd : file_.Engine(rc, step_errno);
}

void FileCursor::Park() {
  if (stmt_ != nullptr) stmt_->Reset();
  stmt_ = nullptr;
}

}  // namespace catalogue
