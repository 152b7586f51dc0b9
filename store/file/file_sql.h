// Every statement the file kind runs: the connection's settings, the
// catalogue's objects and declaration, the key orders, the changes and the
// load. Values are always bound, never part of the text.
#pragma once

#include <iterator>

#include "record.h"
#include "sql_text.h"

namespace catalogue {

// The connection. Exclusive locking mode keeps every lock from its first
// use to the close; reading the schema is what first touches the file.
inline constexpr SqlText kLockModeExclusiveSql =
    "PRAGMA locking_mode = EXCLUSIVE";
inline constexpr SqlText kLockModeNormalSql = "PRAGMA locking_mode = NORMAL";
inline constexpr SqlText kReadSchemaSql = "PRAGMA schema_version";
// Durable changes, a small page cache, every cell checked as it is read,
// and a journal cut back to 256 KiB after each change.
inline constexpr SqlText kConnectionSetUpSql =
    "PRAGMA synchronous = FULL;"
    "PRAGMA cache_size = -256;"
    "PRAGMA cell_size_check = ON;"
    "PRAGMA journal_size_limit = 262144";
// An updater's larger cache.
inline constexpr SqlText kUpdaterCacheSql = "PRAGMA cache_size = -1024";
// Puts the file back in rollback mode, with no log beside it.
inline constexpr SqlText kRollbackModeSql = "PRAGMA journal_mode = DELETE";
// A change that ends as it began: the engine takes an emptied journal over,
// and the close removes it.
inline constexpr SqlText kRetireJournalSql =
    "BEGIN IMMEDIATE;"
    "UPDATE file_declaration SET record_length = record_length + 1;"
    "UPDATE file_declaration SET record_length = record_length - 1;"
    "COMMIT";

// The catalogue's objects, each with its type and name, sorted by name. The
// CHECKs keep every stored field a byte string of its exact width, whoever
// writes the file. The two indexes give the title and package orders
// (duplicates by number) and hold the other fields too, so a read in those
// orders never has to look the item up in the table.
struct SchemaObject {
  const char* type;
  const char* name;
  SqlText sql;
};
inline constexpr SchemaObject kSchemaObjects[] = {
    {"table", "file_declaration",
     "CREATE TABLE file_declaration(record_length INTEGER NOT NULL)"},
    {"table", "key_declaration",
     "CREATE TABLE key_declaration(key_number INTEGER PRIMARY KEY, "
     "field TEXT NOT NULL, field_offset INTEGER NOT NULL, "
     "field_length INTEGER NOT NULL, duplicates INTEGER NOT NULL)"},
    {"table", "listem",
     "CREATE TABLE listem("
     "number BLOB NOT NULL PRIMARY KEY "
     "CHECK(typeof(number) = 'blob' AND length(number) = 5), "
     "title BLOB NOT NULL "
     "CHECK(typeof(title) = 'blob' AND length(title) = 32), "
     "package BLOB NOT NULL "
     "CHECK(typeof(package) = 'blob' AND length(package) = 8), "
     "artist BLOB NOT NULL "
     "CHECK(typeof(artist) = 'blob' AND length(artist) = 32)"
     ") WITHOUT ROWID"},
    {"index", "listem_package",
     "CREATE INDEX listem_package ON listem(package, number, title, artist)"},
    {"index", "listem_title",
     "CREATE INDEX listem_title ON listem(title, number, package, artist)"},
};

// The declaration a new catalogue records, and what the open reads back.
inline constexpr SqlText kSetApplicationIdSql =
    "PRAGMA application_id = 1414876762";
inline constexpr SqlText kRecordDeclarationSql =
    "INSERT INTO file_declaration(record_length) VALUES(?1)";
inline constexpr SqlText kKeyDeclarationSql =
    "INSERT INTO key_declaration(key_number, field, field_offset,"
    " field_length, duplicates) VALUES(?1, ?2, ?3, ?4, ?5)";
inline constexpr SqlText kApplicationIdSql = "PRAGMA application_id";
inline constexpr SqlText kSchemaSql =
    "SELECT type, name, sql FROM sqlite_schema ORDER BY name";
inline constexpr SqlText kRecordLengthSql =
    "SELECT record_length FROM file_declaration";
inline constexpr SqlText kKeysSql =
    "SELECT key_number, field, field_offset, field_length, duplicates "
    "FROM key_declaration ORDER BY key_number";
inline constexpr SqlText kIntegrityCheckSql = "PRAGMA integrity_check(1)";

// The statements of one key order.
struct KeyOrderSql {
  SqlText seek;   // the first item at or above a value (Start)
  SqlText from;   // the first at or after an item (a read after a change)
  SqlText after;  // the first after an item
  SqlText last;   // the last item (StartLast)
};

#define ITEM_COLUMNS "SELECT number, title, package, artist FROM listem "
// In key-number order: number, title, package.
inline constexpr KeyOrderSql kKeyOrderSql[] = {
    {ITEM_COLUMNS "WHERE number >= ?1 ORDER BY number",
     ITEM_COLUMNS "WHERE number >= ?2 ORDER BY number",
     ITEM_COLUMNS "WHERE number > ?2 ORDER BY number",
     ITEM_COLUMNS "ORDER BY number DESC LIMIT 1"},
    {ITEM_COLUMNS "WHERE title >= ?1 ORDER BY title, number",
     ITEM_COLUMNS "WHERE (title, number) >= (?1, ?2) ORDER BY title, number",
     ITEM_COLUMNS "WHERE (title, number) > (?1, ?2) ORDER BY title, number",
     ITEM_COLUMNS "ORDER BY title DESC, number DESC LIMIT 1"},
    {ITEM_COLUMNS "WHERE package >= ?1 ORDER BY package, number",
     ITEM_COLUMNS "WHERE (package, number) >= (?1, ?2) ORDER BY package, number",
     ITEM_COLUMNS "WHERE (package, number) > (?1, ?2) ORDER BY package, number",
     ITEM_COLUMNS "ORDER BY package DESC, number DESC LIMIT 1"},
};
static_assert(std::size(kKeyOrderSql) == std::size(kKeyTable));
#undef ITEM_COLUMNS

// The changes, by number (?1 to ?4 the item's fields); whether another item
// holds the same title or package.
inline constexpr SqlText kInsertSql =
    "INSERT INTO listem(number, title, package, artist) VALUES(?1, ?2, ?3, ?4)";
inline constexpr SqlText kUpdateSql =
    "UPDATE listem SET title = ?2, package = ?3, artist = ?4 WHERE number = ?1";
inline constexpr SqlText kRemoveSql = "DELETE FROM listem WHERE number = ?1";
inline constexpr SqlText kDuplicateSql =
    "SELECT EXISTS(SELECT 1 FROM listem WHERE title = ?2 AND number <> ?1) "
    "OR EXISTS(SELECT 1 FROM listem WHERE package = ?3 AND number <> ?1)";

// A load: the seed that TINIT stores goes, and whether any other item
// stands; the items go in with kInsertSql. A look at the file after an
// undo has the engine bring it back from its journal at once.
inline constexpr SqlText kSeedRemovalSql =
    "DELETE FROM listem WHERE number = ?1 AND title = ?2 AND package = ?3 "
    "AND artist = ?4";
inline constexpr SqlText kAnyItemSql = "SELECT EXISTS(SELECT 1 FROM listem)";
inline constexpr SqlText kLookAfterUndoSql =
    "SELECT count(*) FROM file_declaration";

}  // namespace catalogue
