// The read position of a catalogue on a server: the same states as the
// file kind's, with the items of the current order fetched a page at a
// time (small first, so that a title search is one small round trip, then
// larger, so that a listing takes few). From the second page on, once a
// page came full the next is asked for at once, so the server reads it
// while the program shows this one.
#include <arpa/inet.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "key_bounds.h"
#include "run_end.h"
#include "server/server_catalogue.h"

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

void ServerCatalogue::Park() {
  // Nothing else can be sent while a page is on its way; a page that did
  // not come is asked for again when it is needed.
  if (sent_) {
    std::string said = FailureDetail();
    next_page_.Take(Phase::kOperation);
    SetFailureDetail(said.c_str());
  }
  sent_ = false;
  page_ = PgResult();
  have_page_ = false;
  next_row_ = 0;
  page_full_ = false;
}

// Runs `query` of the current order from `value` (len bytes; for kFrom and
// kAfter, `last_`'s number too) and keeps its rows as the page.
FileStatus ServerCatalogue::Fetch(Query query, const char* value,
                                  std::size_t len) {
  Park();
  const ServerOrderSql& order = kServerOrderSql[KeyIndex(key_)];
  SqlText sql = query == Query::kSeek    ? order.seek
                : query == Query::kFrom  ? order.from
                : query == Query::kAfter ? order.after
                                         : order.last;
  if (query == Query::kSeek) page_size_ = kFirstPage;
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
    values[1] = last_.number;
    lengths[1] = sizeof last_.number;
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
  have_page_ = true;
  // A search reads one page, mostly one item of it; a reading that went on
  // past its first page is a listing.
  if (page_full_ && query != Query::kSeek) SendNextPage();
  return kSuccess;
}

// The page after the last item of this full one, in the current order.
void ServerCatalogue::SendNextPage() {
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
FileStatus ServerCatalogue::TakeNextPage() {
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

// The next row of the page into `item`: "00", "10" when the order has no
// more (a page that was not full was the last), or a failure.
FileStatus ServerCatalogue::NextOfPage(Listem& item) {
  if (next_row_ >= page_.Rows()) {
    if (!page_full_) {
      Park();
      return kAtEnd;
    }
    const KeyDeclaration& k = Declaration(key_);
    FileStatus status = sent_ ? TakeNextPage()
                              : Fetch(Query::kAfter, FieldOf(last_, key_),
                                      k.length);
    if (!status.Ok()) return status;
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

FileStatus ServerCatalogue::ReadNext(Listem& area) {
  FileStatus status = kSuccess;
  const KeyDeclaration& k = Declaration(key_);
  switch (position_) {
    case Position::kNone:
      return kNoReadPosition;
    case Position::kPending:
      if (have_page_) break;  // Start already took `last_` from its page
      page_size_ = kFirstPage;
      status = Fetch(Query::kFrom, FieldOf(last_, key_), k.length);
      if (status.Ok()) status = NextOfPage(last_);
      break;
    case Position::kBeforeFirst:
      key_ = Key::kNumber;
      status = Fetch(Query::kSeek, "", 0);
      if (status.Ok()) status = NextOfPage(last_);
      break;
    case Position::kAfterItem:
      if (!have_page_) {
        // A change dropped the page: the order goes on after `last_`.
        page_size_ = kFirstPage;
        status = Fetch(Query::kAfter, FieldOf(last_, key_), k.length);
      }
      if (status.Ok()) status = NextOfPage(last_);
      break;
  }
  if (!status.Ok()) {
    position_ = Position::kNone;
    return status;
  }
  area = last_;
  seen_ = last_;
  have_seen_ = true;
  position_ = Position::kAfterItem;
  return kSuccess;
}

FileStatus ServerCatalogue::Start(Key start_key, Rel rel, std::size_t len,
                                  const Listem& area) {
  Park();
  position_ = Position::kNone;
  key_ = start_key;
  const KeyDeclaration& k = Declaration(key_);
  if (len > k.length) len = k.length;
  unsigned char bound[32];
  if (!StartBound(rel, FieldOf(area, key_), len, bound)) return kNotFound;

  FileStatus status =
      Fetch(Query::kSeek, reinterpret_cast<const char*>(bound), len);
  if (status.Ok()) status = NextOfPage(last_);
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

FileStatus ServerCatalogue::StartLast(Key start_key) {
  Park();
  position_ = Position::kNone;
  key_ = start_key;
  FileStatus status = Fetch(Query::kLast, nullptr, 0);
  if (status.Ok()) status = NextOfPage(last_);
  // The next read seeks forward from this item.
  Park();
  if (status.AtEnd()) return kNotFound;
  if (!status.Ok()) return status;
  position_ = Position::kPending;
  page_size_ = kFirstPage;
  return kSuccess;
}

}  // namespace catalogue
