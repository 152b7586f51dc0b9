// The catalogue kept on a database server: the same calls as the file
// kind, on one connection. The items are the table listem in the first
// schema of the connection's search path, with a table that records the
// declaration. Nothing is held between calls: every call is one short
// transaction (server_statement.h), so programs on any number of machines
// work beside each other, and a change applies only to the item as this
// program last read or wrote it.
#pragma once

#include <cstddef>
#include <iterator>

#include "catalogue_kind.h"
#include "file_status.h"
#include "keyed_file.h"
#include "read_position.h"
#include "record.h"
#include "server/server_pq_library.h"
#include "status_mapping.h"
#include "server/server_connect.h"
#include "server/server_cursor.h"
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

  // Connects to `uri` and checks the catalogue, in one round trip; an
  // open for output makes one where there is none, or empties it, and
  // stores the seed item in the same transaction. Statuses as the file
  // kind's.
  FileStatus Open(const char* uri, Mode mode);
  // For a load where no catalogue may be: opens as for input-output, and
  // where the schema holds neither table the load makes them, in its own
  // transaction, so that nobody sees them before its commit.
  FileStatus OpenForLoad(const char* uri);

  void Close() override { conn_.Close(); }

  // As KeyedFile's calls of the same names. Each change is one committed
  // transaction. A rewrite or delete of the item this program read or
  // wrote last applies only while the server holds that item exactly as it
  // was then; of any other item, only while it holds the item in `area`.
  // Otherwise nothing changes and the status is "23".
  FileStatus ReadNext(Listem& area) override {
    FileStatus status = position_.ReadNext(area);
    if (status.Ok()) {
      seen_ = area;  // as the server held it, for a change of it next
      have_seen_ = true;
    }
    return status;
  }
  FileStatus Start(Key key, Rel rel, std::size_t len,
                   const Listem& area) override {
    return position_.Start(key, rel, len, area);
  }
  FileStatus StartLast(Key key) override { return position_.StartLast(key); }
  FileStatus Write(const Listem& area) override;
  FileStatus Rewrite(const Listem& area) override;
  FileStatus Delete(const Listem& area) override;
  // server_load.cc: the load, one transaction of batches of items.
  FileStatus BeginLoad(bool* holds_items) override;
  FileStatus Load(const Listem& item) override;
  FileStatus CommitLoad() override;
  void UndoLoad() override;
  bool MadeMeanwhile() const override { return made_meanwhile_; }

 private:
  // server_catalogue.cc: the open.
  enum class Found { kCatalogue, kNothing };
  FileStatus Reach(const char* uri);
  FileStatus Look(Found* found);
  FileStatus MakeOrEmpty(Found found);
  void AddMaking();
  // The unit failed as another session had made the tables first.
  bool MadeMeanwhileAsFailed() const;
  // A unit that makes or empties the catalogue looks at the place again
  // first: one that became another's since the open is then out of the
  // path, nothing after the look reaches it, and the status is the look's
  // ("39", "37") rather than the failure that follows.
  int AddLookAgain();
  FileStatus AfterLookAgain(int look, Mode mode, FileStatus status);

  // server_changes.cc.
  enum class Changing { kWrite, kRewrite, kDelete };
  FileStatus Change(Changing changing, const Listem& area);

  // server_load.cc.
  FileStatus SendBatch();
  FileStatus LoadFailed(FileStatus status);

  const PqLibrary* pq_ = nullptr;
  PgConnection conn_;
  Mode mode_ = Mode::kInput;
  // The unit of the call under way.
  ServerUnit unit_{&conn_};

  // The item this program read or wrote last, as the server held it then.
  Listem seen_{};
  bool have_seen_ = false;

  // The read position, over pages of items of the current key order; a
  // change parks it, so the next read fetches as the server holds the
  // items then.
  ServerCursor cursor_{&conn_, unit_};
  ReadPosition position_{cursor_};

  // The items of a load not yet sent, end to end: a batch is one statement
  // and one round trip, and the memory a load takes is this, however many
  // items it has.
  static constexpr int kLoadBatch = 1024;
  char batch_[kLoadBatch * sizeof(Listem)];
  int batched_ = 0;
  // The load makes the tables (OpenForLoad found none); another session
  // made them first.
  bool make_with_load_ = false;
  bool made_meanwhile_ = false;
};

}  // namespace catalogue
