/*
 * Writes the layout of a new catalogue and later checks that a file carries exactly that layout.
 * Both directions walk the same lists, kSchemaObjects and kKeyTable, so changing an entry in
 * either makes files created earlier fail the check. The check stops at the first difference, and
 * keeps a file that differs apart from an engine that failed. A separate pass has the engine test
 * the stored contents.
 */
#include "file/file_schema.h"

#include <cstring>

#include "record.h"
#include "file/file_sql.h"
#include "file/file_statement.h"

namespace catalogue {
namespace {

// Indexed by key number minus one: key 2 is "title".
constexpr const char* kFieldNames[] = {"number", "title", "package"};

static_assert(kApplicationId == 1414876762, "as kSetApplicationIdSql sets");

// A NULL column arrives as a null pointer and counts as a difference, since strcmp must not see
// it.
bool SameText(const unsigned char* a, const char* b) {
  return a != nullptr && std::strcmp(reinterpret_cast<const char*>(a), b) == 0;
}

// Steps a check query to its end; false with *rc set on an engine error.
bool Finished(SqliteStmt& stmt, int* rc) {
  int step = stmt.Step();
  // A surplus row leaves SQLITE_OK in *rc, which callers read as a mismatch, not an engine error.
  if (step == SQLITE_DONE) return true;
  *rc = step == SQLITE_ROW ? SQLITE_OK : step;
  return false;
}

}  // namespace

// Stops at the first error with earlier objects already made, so undoing them is left to the
// caller's transaction.
int CreateCatalogue(sqlite3* db) {
  for (const SchemaObject& object : kSchemaObjects) {
    int rc = RunSql(db, object.sql);
    if (rc != SQLITE_OK) return rc;
  }
  SqliteStmt record;
  int rc = record.Ready(db, kRecordDeclarationSql);
  if (rc != SQLITE_OK) return rc;
  record.BindInt(1, static_cast<int>(kRecordLength));
  if ((rc = record.Step()) != SQLITE_DONE) return rc;

  SqliteStmt key;
  rc = key.Ready(db, kKeyDeclarationSql);
  if (rc != SQLITE_OK) return rc;
  for (const KeyDeclaration& k : kKeyTable) {
    int n = static_cast<int>(k.key);
    // A statement that has been stepped refuses new bindings until it is reset.
    key.Reset();
    key.BindInt(1, n);
    key.BindText(2, kFieldNames[n - 1]);
    key.BindInt(3, static_cast<int>(k.offset));
    key.BindInt(4, static_cast<int>(k.length));
    key.BindInt(5, k.duplicates ? 1 : 0);
    if ((rc = key.Step()) != SQLITE_DONE) return rc;
  }
  return RunSql(db, kSetApplicationIdSql);
}

SchemaCheck CheckCatalogue(sqlite3* db, int* rc) {
  SqliteStmt id;
  if ((*rc = id.Ready(db, kApplicationIdSql)) != SQLITE_OK)
    return SchemaCheck::kEngineError;
  if ((*rc = id.Step()) != SQLITE_ROW) return SchemaCheck::kEngineError;
  if (sqlite3_column_int(id.get(), 0) != kApplicationId)
    return SchemaCheck::kNotCatalogue;

  SqliteStmt schema;
  if ((*rc = schema.Ready(db, kSchemaSql)) != SQLITE_OK)
    return SchemaCheck::kEngineError;
  // Rows and list advance in step, both sorted by name, and the SQL must match byte for byte. A
  // sixth object, such as the table ANALYZE adds, passes this loop or breaks the pairing, and is
  // refused either way.
  for (const SchemaObject& object : kSchemaObjects) {
    int step = schema.Step();
    if (step == SQLITE_DONE) return SchemaCheck::kNotCatalogue;
    if (step != SQLITE_ROW) return *rc = step, SchemaCheck::kEngineError;
    sqlite3_stmt* s = schema.get();
    if (!SameText(sqlite3_column_text(s, 0), object.type) ||
        !SameText(sqlite3_column_text(s, 1), object.name) ||
        !SameText(sqlite3_column_text(s, 2), object.sql.c_str()))
      return SchemaCheck::kNotCatalogue;
  }
  if (!Finished(schema, rc))
    return *rc == SQLITE_OK ? SchemaCheck::kNotCatalogue
                            : SchemaCheck::kEngineError;

  SqliteStmt record;
  if ((*rc = record.Ready(db, kRecordLengthSql)) != SQLITE_OK)
    return SchemaCheck::kEngineError;
  int step = record.Step();
  if (step != SQLITE_ROW)
    return step == SQLITE_DONE ? SchemaCheck::kNotCatalogue
                               : (*rc = step, SchemaCheck::kEngineError);
  if (sqlite3_column_int64(record.get(), 0) != kRecordLength)
    return SchemaCheck::kNotCatalogue;
  if (!Finished(record, rc))
    return *rc == SQLITE_OK ? SchemaCheck::kNotCatalogue
                            : SchemaCheck::kEngineError;

  SqliteStmt keys;
  if ((*rc = keys.Ready(db, kKeysSql)) != SQLITE_OK)
    return SchemaCheck::kEngineError;
  // The rows come by key number, so kKeyTable must stay in ascending order too.
  for (const KeyDeclaration& k : kKeyTable) {
    step = keys.Step();
    if (step == SQLITE_DONE) return SchemaCheck::kNotCatalogue;
    if (step != SQLITE_ROW) return *rc = step, SchemaCheck::kEngineError;
    sqlite3_stmt* s = keys.get();
    int n = static_cast<int>(k.key);
    if (sqlite3_column_int64(s, 0) != n ||
        !SameText(sqlite3_column_text(s, 1), kFieldNames[n - 1]) ||
        sqlite3_column_int64(s, 2) != static_cast<sqlite3_int64>(k.offset) ||
        sqlite3_column_int64(s, 3) != static_cast<sqlite3_int64>(k.length) ||
        sqlite3_column_int64(s, 4) != (k.duplicates ? 1 : 0))
      return SchemaCheck::kNotCatalogue;
  }
  if (!Finished(keys, rc))
    return *rc == SQLITE_OK ? SchemaCheck::kNotCatalogue
                            : SchemaCheck::kEngineError;
  *rc = SQLITE_OK;
  return SchemaCheck::kCatalogue;
}

bool NothingDamaged(sqlite3* db) {
  SqliteStmt check;
  if (check.Ready(db, kIntegrityCheckSql) != SQLITE_OK ||
      check.Step() != SQLITE_ROW)
    return false;
  // The engine answers with the single row "ok" or with the first problem it found.
  return SameText(sqlite3_column_text(check.get(), 0), "ok");
}

}  // namespace catalogue
