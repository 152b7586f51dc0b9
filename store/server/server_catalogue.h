// The catalogue kept on a database server: the same calls as the file
// kind, on one connection. The items are the table listem in the first
// schema of the connection's search path, with a table that records the
// declaration; the hold (readers share, an updater alone) is an advisory
// lock of the connection, so it goes with the connection.
#pragma once

#include <cstddef>
#include <iterator>

#include "catalogue_kind.h"
#include "file_status.h"
#include "status_mapping.h"
#include "keyed_file.h"
#include "server/server_pq_library.h"
#include "record.h"
#include "server/server_connect.h"
#include "server/server_sql.h"
#include "server/server_statement.h"

namespace catalogue {

class ServerCatalogue : public CatalogueKind {
 public:
  using Mode = KeyedFile::Mode;
  using Rel = KeyedFile::Rel;

  ServerCatalogue() = default;
  ServerCatalogue(const ServerCatalogue&) = delete;
  ServerCatalogue& operator=(const ServerCatalogue&) = delete;

  // Connects to `uri`, takes the hold `mode` needs by `deadline_ms` ("61"
  // after it) and checks the catalogue under it; an open for output makes
  // one where there is none, or empties it. Statuses as the file kind's.
  FileStatus Open(const char* uri, Mode mode, long long deadline_ms);

  // Closes the connection, and with it the hold.
  void Close() override { conn_.Close(); }

  // As KeyedFile's calls of the same names. Each change is one committed
  // transaction.
  FileStatus ReadNext(Listem& area) override;
  FileStatus Start(Key key, Rel rel, std::size_t len,
                   const Listem& area) override;
  FileStatus StartLast(Key key) override;
  FileStatus Write(const Listem& area) override;
  FileStatus Rewrite(const Listem& area) override;
  FileStatus Delete(const Listem& area) override;
  // server_load.cc: the load, one transaction of batches of items.
  FileStatus BeginLoad(bool* holds_items) override;
  FileStatus Load(const Listem& item) override;
  FileStatus CommitLoad() override;
  void UndoLoad() override;

 private:
  // server_catalogue.cc: the open.
  FileStatus Hold(long long deadline_ms);
  FileStatus CheckOrMake();
  FileStatus Look();
  // The status of a failed statement, its message noted for the report.
  FileStatus Failed(const PgResult& result, Phase phase);

  // server_read_position.cc: pages of items in the current key order.
  enum class Position { kBeforeFirst, kPending, kAfterItem, kNone };
  enum class Query { kSeek, kFrom, kAfter, kLast };
  FileStatus Fetch(Query query, const char* value, std::size_t len);
  FileStatus NextOfPage(Listem& item);
  // Asks for the page after a full one while its items are read.
  void SendNextPage();
  FileStatus TakeNextPage();
  void Park();
  // server_changes.cc.
  FileStatus Change(const ServerSql& sql, bool* prepared, const Listem& area,
                    int count);

  // server_load.cc.
  FileStatus SendBatch();
  FileStatus LoadFailed(const PgResult& result);

  const PqLibrary* pq_ = nullptr;
  PgConnection conn_;
  Mode mode_ = Mode::kInput;

  Key key_ = Key::kNumber;
  Position position_ = Position::kBeforeFirst;
  Listem last_{};
  // The page read last, the next row of it to hand out, and whether the
  // server had more rows than the page took.
  PgResult page_;
  bool have_page_ = false;
  int next_row_ = 0;
  bool page_full_ = false;
  int page_size_ = 0;
  // The next page was asked for, of this size, and not yet taken.
  bool sent_ = false;
  int sent_size_ = 0;

  bool order_prepared_[std::size(kServerOrderSql)][4] = {};
  bool insert_prepared_ = false, update_prepared_ = false,
       remove_prepared_ = false;

  // The items of a load not yet sent, end to end: a batch is one statement
  // and one round trip, and the memory a load takes is this, however many
  // items it has.
  static constexpr int kLoadBatch = 1024;
  char batch_[kLoadBatch * sizeof(Listem)];
  int batched_ = 0;
  bool seed_removal_prepared_ = false, load_prepared_ = false;
};

}  // namespace catalogue
