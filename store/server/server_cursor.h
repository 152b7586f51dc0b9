// The server kind's cursor: the items of a key order fetched a page at a
// time, small first, so that a title search is one small round trip, then
// larger, so that a listing takes few. From the second page on, once a
// page came full the next is asked for at once, so the server reads it
// while the program shows this one. Inside the store only.
#pragma once

#include <cstddef>

#include "file_status.h"
#include "read_cursor.h"
#include "record.h"
#include "server/server_connect.h"
#include "server/server_statement.h"

namespace catalogue {

class ServerCursor final : public ReadCursor {
 public:
  // Pages are read in `unit`, the unit of the call under way, and asked
  // for ahead on `conn`; both outlive the cursor.
  ServerCursor(PgConnection* conn, ServerUnit& unit)
      : unit_(unit), next_page_(conn) {}
  ServerCursor(const ServerCursor&) = delete;
  ServerCursor& operator=(const ServerCursor&) = delete;

  FileStatus SeekFrom(Key key, const unsigned char* bound,
                      std::size_t len) override;
  FileStatus SeekAt(Key key, const Listem& item) override;
  FileStatus SeekAfter(Key key, const Listem& item) override;
  FileStatus SeekLast(Key key) override;
  FileStatus Next(Listem& item) override;
  void Park() override;

 private:
  enum class Query { kSeek, kFrom, kAfter, kLast };
  // Runs `query` of the current order from `value` (len bytes; for kFrom
  // and kAfter, `number` too) and keeps its rows as the page.
  FileStatus Fetch(Query query, const char* value, std::size_t len,
                   const char* number);
  // Asks for the page after a full one while its items are read.
  void SendNextPage();
  FileStatus TakeNextPage();

  ServerUnit& unit_;
  ServerUnit next_page_;
  Key key_ = Key::kNumber;
  // The page read last, the next row of it to hand out, and whether the
  // server had more rows than the page took.
  PgResult page_;
  int next_row_ = 0;
  bool page_full_ = false;
  int page_size_ = 0;
  // The next page was asked for, of this size, and not yet taken.
  bool sent_ = false;
  int sent_size_ = 0;
};

}  // namespace catalogue
