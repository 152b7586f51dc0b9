/*
 * Reads and writes catalogue files through SQLite, with a connection opened and closed inside each
 * call, so none is held between calls. The readers report trouble as marker strings in their
 * result, while the writers add a test failure. MakeCatalogue has TINIT create the file and then
 * sends each item through PlaceItem.
 */
#include "catalogue_rows.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cstring>

#include "escaped.h"
#include "run_program.h"
#include "screen_text.h"

using harness::Escaped;
using harness::Padded;
using harness::ProcessResult;
using harness::RunProgram;

namespace {

// The storage type counts as well as the width, so text of the right length is still "<BAD>".
std::string Field(sqlite3_stmt* s, int column, std::size_t width) {
  if (sqlite3_column_type(s, column) != SQLITE_BLOB ||
      static_cast<std::size_t>(sqlite3_column_bytes(s, column)) != width)
    return "<BAD>";
  std::string bytes(static_cast<const char*>(sqlite3_column_blob(s, column)),
                    width);
  if (bytes == std::string(width, '\0')) return "<0>";
  // "CD" padded to 8 is cut from index 2; for all spaces npos + 1 wraps to 0 and the field becomes
  // "".
  bytes.erase(bytes.find_last_not_of(' ') + 1);
  return bytes;
}

}  // namespace

std::vector<std::string> Items(const std::string& db_path) {
  std::vector<std::string> items;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) !=
      SQLITE_OK) {
    // SQLite usually hands back a handle even when the open fails, so it is closed here too.
    sqlite3_close(db);
    return {"<cannot open>"};
  }
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db,
                         "SELECT number, title, package, artist FROM listem "
                         "ORDER BY number",
                         -1, &s, nullptr) != SQLITE_OK) {
    items.push_back("<no listem>");
  }
  // After a failed prepare `s` is still null: the loop is skipped and the finalize does nothing.
  while (s != nullptr && sqlite3_step(s) == SQLITE_ROW) {
    items.push_back(Field(s, 0, 5) + "|" + Field(s, 1, 32) + "|" +
                    Field(s, 2, 8) + "|" + Field(s, 3, 32));
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
  return items;
}

void PlaceItem(const std::string& db_path, const std::string& number,
               const std::string& title, const std::string& package,
               const std::string& artist) {
  sqlite3* db = nullptr;
  sqlite3_stmt* s = nullptr;
  const std::string fields[] = {Padded(number, 5), Padded(title, 32),
                                Padded(package, 8), Padded(artist, 32)};
  // Without SQLITE_OPEN_CREATE a missing file is an error, not a new empty database.
  int rc = sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_prepare_v2(db, "INSERT INTO listem VALUES(?1, ?2, ?3, ?4)",
                            -1, &s, nullptr);
  // Parameters count from 1 and fields from 0. Binding as blobs matters, since Field accepts no
  // other type.
  for (int i = 0; i < 4 && rc == SQLITE_OK; ++i)
    rc = sqlite3_bind_blob(s, i + 1, fields[i].data(),
                           static_cast<int>(fields[i].size()), SQLITE_TRANSIENT);
  if (rc == SQLITE_OK) rc = sqlite3_step(s);
  // A finished INSERT ends in SQLITE_DONE, so an earlier failure, which leaves its own code in rc,
  // is reported here as well. The message is read before the close frees the handle.
  if (rc != SQLITE_DONE)
    ADD_FAILURE() << "placing item " << number << " in " << db_path
                  << " failed: " << sqlite3_errmsg(db);
  sqlite3_finalize(s);
  sqlite3_close(db);
}

std::string IntegrityCheck(const std::string& db_path) {
  sqlite3* db = nullptr;
  std::string result = "<cannot open>";
  // Write access lets SQLite roll back a journal left by a killed writer before it checks the
  // file.
  if (sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
      SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    result = "<failed>";
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
      result = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return result;
}

void ExecSql(const std::string& db_path, const char* sql) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(db_path.c_str(), &db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK)
    ADD_FAILURE() << "SQL on " << db_path << " failed: " << sqlite3_errmsg(db)
                  << "\n  " << sql;
  sqlite3_close(db);
}

void MakeCatalogue(const TempDir& dir, const std::vector<PlacedItem>& items) {
  ProcessResult r = RunProgram(dir.path(), "TINIT", "");
  // A failed assertion returns from this function alone, before any item is placed; the calling
  // test runs on.
  ASSERT_EQ(0, r.exit_code) << Escaped(r.err);
  for (const PlacedItem& item : items)
    PlaceItem(dir.File(), item.number, item.title, item.package, item.artist);
}
