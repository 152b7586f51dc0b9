// The read position of a handle: where ReadNext goes on from, in which key
// order, and the cursor that streams that order.
#include <cstring>

#include "key_bounds.h"
#include "status_mapping.h"
#include "file/file_catalogue.h"

namespace catalogue {
namespace {

// Copies the cursor's current row into `item`, each field once, after one
// length check a column; false, `item` untouched, when a stored field is
// not a byte string of its width (a damaged file).
bool CopyRow(sqlite3_stmt* s, Listem& item) {
  char* fields[] = {item.number, item.title, item.package, item.artist};
  const std::size_t widths[] = {sizeof item.number, sizeof item.title,
                                sizeof item.package, sizeof item.artist};
  const void* bytes[4];
  for (int i = 0; i < 4; ++i) {
    bytes[i] = sqlite3_column_blob(s, i);
    if (static_cast<std::size_t>(sqlite3_column_bytes(s, i)) != widths[i])
      return false;
  }
  for (int i = 0; i < 4; ++i) std::memcpy(fields[i], bytes[i], widths[i]);
  return true;
}

}  // namespace

SqliteStmt* FileCatalogue::Ready(Key by, OrderQuery query,
                                 FileStatus* status) {
  int i = KeyIndex(by);
  return Ready(statements_->orders[i].*query.statement,
               kKeyOrderSql[i].*query.sql, status);
}

// A row read straight into the caller's record is kept as `last_` only
// now, while the cursor still holds it.
void FileCatalogue::Park() {
  if (cursor_ != nullptr && row_unsaved_) CopyRow(cursor_->get(), last_);
  row_unsaved_ = false;
  if (cursor_ != nullptr) cursor_->Reset();
  cursor_ = nullptr;
}

// Steps the cursor: kSuccess with the row in `item`, kAtEnd, or a failure.
FileStatus FileCatalogue::Step(Listem& item) {
  int rc = cursor_->Step();
  if (rc == SQLITE_ROW) {
    if (!CopyRow(cursor_->get(), item)) {
      row_unsaved_ = false;
      return StatusOfFinding(Finding::kDamagedField);
    }
    row_unsaved_ = &item != &last_;
    return kSuccess;
  }
  row_unsaved_ = false;
  int step_errno = cursor_->step_errno();
  Park();
  return rc == SQLITE_DONE ? kAtEnd : Engine(rc, step_errno);
}

// Binds the key value and number of `item` as ?1 and ?2, from a copy that
// stays put while the statement runs.
void FileCatalogue::BindPlace(SqliteStmt* stmt, const Listem& item) {
  const KeyDeclaration& k = Declaration(key_);
  place_ = item;
  stmt->BindBytes(1, FieldOf(place_, key_), static_cast<int>(k.length));
  stmt->BindBytes(2, place_.number, sizeof place_.number);
}

FileStatus FileCatalogue::ReadNext(Listem& area) {
  FileStatus status = EmptyFirst();
  if (!status.Ok()) return status;
  // A read goes on from a Start by way of `last_`; every other read copies
  // the row straight into `area`.
  bool by_last = position_ == Position::kPending;
  switch (position_) {
    case Position::kNone:
      return kNoReadPosition;
    case Position::kPending:
      if (cursor_ != nullptr) break;  // Start already stepped onto `last_`
      if ((cursor_ = Ready(key_, kFrom, &status)) == nullptr) return status;
      BindPlace(cursor_, last_);
      status = Step(last_);
      break;
    case Position::kBeforeFirst:
      if ((cursor_ = Ready(Key::kNumber, kSeek, &status)) == nullptr)
        return status;
      cursor_->BindBytes(1, "", 0);
      status = Step(area);
      break;
    case Position::kAfterItem:
      if (cursor_ == nullptr) {
        if ((cursor_ = Ready(key_, kAfter, &status)) == nullptr) return status;
        BindPlace(cursor_, last_);
      }
      status = Step(area);
      break;
  }
  if (!status.Ok()) {
    position_ = Position::kNone;
    return status;
  }
  if (by_last) area = last_;
  position_ = Position::kAfterItem;
  return kSuccess;
}

FileStatus FileCatalogue::Start(Key start_key, Rel rel, std::size_t len,
                                const Listem& area) {
  FileStatus status = EmptyFirst();
  if (!status.Ok()) return status;
  Park();
  position_ = Position::kNone;
  key_ = start_key;
  const KeyDeclaration& k = Declaration(key_);
  if (len > k.length) len = k.length;
  if (!StartBound(rel, FieldOf(area, key_), len, bound_)) return kNotFound;

  if ((cursor_ = Ready(key_, kSeek, &status)) == nullptr) return status;
  cursor_->BindBytes(1, bound_, static_cast<int>(len));
  status = Step(last_);
  if (status.AtEnd()) return kNotFound;
  if (!status.Ok()) return status;
  if (rel == Rel::kEqual &&
      std::memcmp(FieldOf(last_, key_), FieldOf(area, key_), len) != 0) {
    Park();
    return kNotFound;
  }
  position_ = Position::kPending;
  return kSuccess;
}

FileStatus FileCatalogue::StartLast(Key start_key) {
  FileStatus status = EmptyFirst();
  if (!status.Ok()) return status;
  Park();
  position_ = Position::kNone;
  key_ = start_key;
  if ((cursor_ = Ready(key_, kLast, &status)) == nullptr) return status;
  status = Step(last_);
  // The next read seeks forward from this item, not on down this cursor.
  Park();
  if (status.AtEnd()) return kNotFound;
  if (!status.Ok()) return status;
  position_ = Position::kPending;
  return kSuccess;
}

}  // namespace catalogue
