// The file kind's cursor: the statements of a key order (file_sql.h), one
// streaming at a time. A seek makes one ready from its place and Next steps
// it, so a reading from a seek to the end is one statement; only a new
// seek, after a change, starts another. Inside the store only.
#pragma once

#include <cstddef>

#include "file/file_statement.h"
#include "file_status.h"
#include "read_cursor.h"
#include "record.h"

namespace catalogue {

class FileCatalogue;
struct OrderQuery;

// The statements of one key order, as kKeyOrderSql names them.
struct KeyOrderStatements {
  SqliteStmt seek, from, after, last;
};

class FileCursor final : public ReadCursor {
 public:
  // Over the statements of `file`, which outlives it.
  explicit FileCursor(FileCatalogue& file) : file_(file) {}
  FileCursor(const FileCursor&) = delete;
  FileCursor& operator=(const FileCursor&) = delete;

  FileStatus SeekFrom(Key key, const unsigned char* bound,
                      std::size_t len) override;
  FileStatus SeekAt(Key key, const Listem& item) override;
  FileStatus SeekAfter(Key key, const Listem& item) override;
  FileStatus SeekLast(Key key) override;
  FileStatus Next(Listem& item) override;
  void Park() override;

 private:
  // Makes statement `query` of `key`'s order the one that streams.
  FileStatus Ready(Key key, const OrderQuery& query);
  // Binds the key value and number of `item` as ?1 and ?2.
  void BindPlace(const Listem& item);

  FileCatalogue& file_;
  Key key_ = Key::kNumber;
  SqliteStmt* stmt_ = nullptr;
  // Values bound to the statement; the engine reads them in place.
  Listem place_{};
  unsigned char bound_[32] = {};
};

}  // namespace catalogue
