/*
 * Runs TINIT in the folder to create the catalogue file, then opens that file with SQLite and
 * inserts the made-up items straight into its listem table. One prepared statement serves all the
 * items, and one transaction holds them.
 */
#include "bench_catalogue.h"

#include <sqlite3.h>

#include "bench_items.h"
#include "built_programs.h"
#include "fail.h"
#include "record.h"
#include "timed_process.h"

namespace bench {
namespace {

void Exec(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
    Fail(std::string(sql) + ": " + sqlite3_errmsg(db));
}

}  // namespace

std::string CataloguePath(const std::string& dir) {
  return dir + "/" + catalogue::kFileName;
}

void BuildCatalogue(const std::string& dir, int count,
                    catalogue::Listem (*item_at)(int)) {
  RunTimed(Launch(harness::ProgramPath("TINIT"), dir));
  // For a count of 0 the catalogue stays just as TINIT left it.
  if (count == 0) return;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(CataloguePath(dir).c_str(), &db, SQLITE_OPEN_READWRITE,
                      nullptr) != SQLITE_OK)
    Fail("cannot open the catalogue in " + dir);
  // Outside an explicit transaction SQLite would commit each insert on its own and wait for the
  // disk each time.
  Exec(db, "BEGIN");
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO listem(number, title, package, artist) "
                     "VALUES(?1, ?2, ?3, ?4)",
                     -1, &insert, nullptr);
  for (int n = 1; n <= count; ++n) {
    catalogue::Listem item = item_at(n);
    // SQLITE_STATIC makes SQLite keep the pointer without copying, so `item` has to stay alive and
    // unchanged until the step is done.
    sqlite3_bind_blob(insert, 1, item.number, sizeof item.number, SQLITE_STATIC);
    sqlite3_bind_blob(insert, 2, item.title, sizeof item.title, SQLITE_STATIC);
    sqlite3_bind_blob(insert, 3, item.package, sizeof item.package, SQLITE_STATIC);
    sqlite3_bind_blob(insert, 4, item.artist, sizeof item.artist, SQLITE_STATIC);
    if (sqlite3_step(insert) != SQLITE_DONE)
      Fail("cannot place item " + std::to_string(n) + ": " + sqlite3_errmsg(db));
    sqlite3_reset(insert);
  }
  // The statement goes before the connection: sqlite3_close refuses to close while one is left.
  sqlite3_finalize(insert);
  Exec(db, "COMMIT");
  sqlite3_close(db);
}

}  // namespace bench
