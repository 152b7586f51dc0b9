#include "server/server_cursor.h"

#include <arpa/inet.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "key_bounds.h"
#include "run_end.h"
#include "server/server_sql.h"

namespace catalogue {
namespace {

constexpr int kFirstPage = kSeekPage;
constexpr int kLargestPage = 4096;

// Copies row `row` of `page` into `item`; false when a field is not a byte
// string of its width.
bool CopyRow(const PgResult& page, int row, Listem& item) {
  char* fields[] = {item.number, item.title, item.package, item.artist};
  const int widths[] = {sizeof item.number, sizeof item.title,
                        sizeof item.package, sizeof item.artist};
  if (page.Columns() != 4) return false;
  for (int i = 0; i < 4; ++i)
    if (page.IsNull(row, i) || page.Length(row, i) != widths[i]) return false;
  for (int i = 0; i < 4; ++i)
    std::memcpy(fields[i], page.Value(row, i), static_cast<std::size_t>(widths[i]));
  return true;
}

}  // namespace

void ServerCursor::Park() {
  // Nothing else can be sent while a page is on its way; a page that did
  // not come is asked for again when it is needed.
  if (sent_) {
    std::string said = FailureDetail();
    next_page_.Take(Phase::kOperation);
    SetFailureDetail(said.c_str());
  }
  sent_ = false;
  page_ = PgResult();
  next_row_ = 0;
  page_full_ = false;
}

FileStatus ServerCursor::Fetch(Query query, const char* value,
                               std::size_t len, const char* number) {
  Park();
  const ServerOrderSql& order = kServerOrderSql[KeyIndex(key_)];
  SqlText sql = query == Query::kSeek    ? order.seek
                : query == Query::kFrom  ? order.from
                : query == Query::kAfter ? order.after
                                         : order.last;
  std::uint32_t limit = htonl(static_cast<std::uint32_t>(page_size_));
  const char* values[3] = {value, nullptr, nullptr};
  int lengths[3] = {static_cast<int>(len), 0, 0};
  int count = 0;
  if (query == Query::kSeek) {
    count = 1;  // its page size is its own
  } else if (key_ == Key::kNumber && query != Query::kLast) {
    values[1] = reinterpret_cast<const char*>(&limit);
    lengths[1] = sizeof limit;
    count = 2;
  } else if (query != Query::kLast) {
    values[1] = number;
    lengths[1] = sizeof(Listem::number);
    values[2] = reinterpret_cast<const char*>(&limit);
    lengths[2] = sizeof limit;
    count = 3;
  }
  // Each page is read in a short transaction of its own: a listing left
  // at a pause holds nothing.
  unit_.Begin(ServerUnit::Span::kWhole, ServerUnit::Access::kReadOnly);
  unit_.Add(sql, count, values, lengths);
  FileStatus status = unit_.Run(Phase::kOperation);
  if (!status.Ok()) return status;
  PgResult page = unit_.TakeAnswer(0);
  page_full_ = query != Query::kLast && page.Rows() >= page_size_;
  if (page_size_ < kLargestPage) page_size_ *= 4;
  page_ = std::move(page);
  // A search reads one page, mostly one item of it; a reading that went on
  // past its first page is a listing.
  if (page_full_ && query != Query::kSeek) SendNextPage();
  return kSuccess;
}

// The page after the last item of this full one, in the current order.
void ServerCursor::SendNextPage() {
  int row = page_.Rows() - 1;
  int column = KeyIndex(key_);  // the key's column: number, title, package
  std::uint32_t limit = htonl(static_cast<std::uint32_t>(page_size_));
  const char* values[3] = {page_.Value(row, column), page_.Value(row, 0),
                           reinterpret_cast<const char*>(&limit)};
  int lengths[3] = {page_.Length(row, column), page_.Length(row, 0),
                    sizeof limit};
  int count = 3;
  if (key_ == Key::kNumber) {
    values[1] = values[2];
    lengths[1] = lengths[2];
    count = 2;
  }
  next_page_.Begin(ServerUnit::Span::kWhole, ServerUnit::Access::kReadOnly);
  next_page_.Add(kServerOrderSql[KeyIndex(key_)].after, count, values,
                 lengths);
  sent_size_ = page_size_;
  // One that cannot be sent now is asked for when it is needed.
  std::string said = FailureDetail();
  sent_ = next_page_.Send().Ok();
  SetFailureDetail(said.c_str());
}

// The page SendNextPage asked for, as the page.
FileStatus ServerCursor::TakeNextPage() {
  sent_ = false;
  FileStatus status = next_page_.Take(Phase::kOperation);
  if (!status.Ok()) return status;
  PgResult page = next_page_.TakeAnswer(0);
  page_full_ = page.Rows() >= sent_size_;
  if (page_size_ < kLargestPage) page_size_ *= 4;
  page_ = std::move(page);
  next_row_ = 0;
  if (page_full_) SendNextPage();
  return kSuccess;
}

// Each seek starts with a small page: a search reads one page, mostly one
// item of it.
FileStatus ServerCursor::SeekFrom(Key key, const unsigned char* bound,
                                  std::size_t len) {
  key_ = key;
  page_size_ = kFirstPage;
  return Fetch(Query::kSeek, reinterpret_cast<const char*>(bound), len,
               nullptr);
}

FileStatus ServerCursor::SeekAt(Key key, const Listem& item) {
  key_ = key;
  page_size_ = kFirstPage;
  return Fetch(Query::kFrom, FieldOf(item, key_), Declaration(key_).length,
               item.number);
}

FileStatus ServerCursor::SeekAfter(Key key, const Listem& item) {
  key_ = key;
  page_size_ = kFirstPage;
  return Fetch(Query::kAfter, FieldOf(item, key_), Declaration(key_).length,
               item.number);
}

FileStatus ServerCursor::SeekLast(Key key) {
  key_ = key;
  return Fetch(Query::kLast, nullptr, 0, nullptr);
}

// The next row of the page: when it is used up, a page that was not full
// was the last; else the next page, asked for ahead or fetched now.
FileStatus ServerCursor::Next(Listem& item) {
  if (next_row_ >= page_.Rows()) {
    if (!page_full_) {
      Park();
      return kAtEnd;
    }
    FileStatus status = kSuccess;
    if (sent_) {
      status = TakeNextPage();
    } else {
      Listem last;  // the item handed out last, the page's last row
      CopyRow(page_, page_.Rows() - 1, last);
      status = Fetch(Query::kAfter, FieldOf(last, key_),
                     Declaration(key_).length, last.number);
    }
    if (!status.Ok()) {
      Park();
      return status;
    }
    if (page_.Rows() == 0) {
      Park();
      return kAtEnd;
    }
  }
  if (!CopyRow(page_, next_row_, item)) {
    Park();
    return StatusOfFinding(Finding::kDamagedField);
  }
  ++next_row_;
  return kSuccess;
}

}  // namespace catalogue
