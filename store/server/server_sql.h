// Every statement the server kind sends: the catalogue's tables, the hold,
// the key orders and the changes. Values are always parameters.
#pragma once

#include <cstddef>
#include <iterator>

#include "record.h"
#include "server/server_statement.h"
#include "sql_text.h"

namespace catalogue {

// Every session: changes are on disk before the server answers, whatever
// its own default; nothing the server says aside reaches the screen; a row
// or table another session holds is waited for no longer than a second.
inline constexpr SqlText kSessionSql =
    "SET synchronous_commit = on; SET client_min_messages = error; "
    "SET lock_timeout = '1s'; SET statement_timeout = 0; "
    "SET idle_in_transaction_session_timeout = 0";

// The hold on the catalogue of the first schema of the search path, keyed
// by the project's number and that schema's own: no row when there is no
// such schema, else whether the hold was had now.
inline constexpr SqlText kHoldSharedSql =
    "SELECT pg_try_advisory_lock_shared((1414876762::bigint << 32) | "
    "n.oid::bigint) FROM pg_namespace n WHERE n.nspname = current_schema()";
inline constexpr SqlText kHoldAloneSql =
    "SELECT pg_try_advisory_lock((1414876762::bigint << 32) | "
    "n.oid::bigint) FROM pg_namespace n WHERE n.nspname = current_schema()";

inline constexpr SqlText kDeclarationSql =
    "SELECT key_number, field, field_offset, field_length, duplicates, "
    "record_length FROM listem_declaration ORDER BY key_number";

// A new catalogue, in the open's transaction. The CHECKs keep every stored field
// a byte string of its width, whoever writes the table; the two indexes
// give the title and package orders, duplicates by number, and hold the
// other fields too.
inline constexpr SqlText kCreateSql =
    "CREATE TABLE listem ("
    "number bytea NOT NULL "
    "CONSTRAINT listem_number_width CHECK (octet_length(number) = 5), "
    "title bytea NOT NULL "
    "CONSTRAINT listem_title_width CHECK (octet_length(title) = 32), "
    "package bytea NOT NULL "
    "CONSTRAINT listem_package_width CHECK (octet_length(package) = 8), "
    "artist bytea NOT NULL "
    "CONSTRAINT listem_artist_width CHECK (octet_length(artist) = 32), "
    "CONSTRAINT listem_pkey PRIMARY KEY (number)); "
    "CREATE INDEX listem_title ON listem (title, number) "
    "INCLUDE (package, artist); "
    "CREATE INDEX listem_package ON listem (package, number) "
    "INCLUDE (title, artist); "
    "CREATE TABLE listem_declaration (key_number integer PRIMARY KEY, "
    "field text NOT NULL, field_offset integer NOT NULL, "
    "field_length integer NOT NULL, duplicates boolean NOT NULL, "
    "record_length integer NOT NULL); "
    "INSERT INTO listem_declaration VALUES (1, 'number', 0, 5, false, 77), "
    "(2, 'title', 5, 32, true, 77), (3, 'package', 37, 8, true, 77)";

inline constexpr SqlText kEmptySql = "DELETE FROM listem";

// The statements of one key order: the first page of items at or above a
// value (a search: 16 items, kSeekPage), the items at or after an item,
// after an item, and the last item. The seek takes (value); the number
// order's others (number, page size); the other orders' (value, number,
// page size).
inline constexpr int kSeekPage = 16;
struct ServerOrderSql {
  ServerSql seek, from, after, last;
};

#define ITEMS "SELECT number, title, package, artist FROM listem "
inline constexpr ServerOrderSql kServerOrderSql[] = {
    {{"k1_seek", ITEMS "WHERE number >= $1::bytea ORDER BY number LIMIT 16"},
     {"k1_from", ITEMS "WHERE number >= $1::bytea ORDER BY number "
                       "LIMIT $2::integer"},
     {"k1_after", ITEMS "WHERE number > $1::bytea ORDER BY number "
                        "LIMIT $2::integer"},
     {"k1_last", ITEMS "ORDER BY number DESC LIMIT 1"}},
    {{"k2_seek", ITEMS "WHERE title >= $1::bytea ORDER BY title, number "
                       "LIMIT 16"},
     {"k2_from", ITEMS "WHERE (title, number) >= ($1::bytea, $2::bytea) "
                       "ORDER BY title, number LIMIT $3::integer"},
     {"k2_after", ITEMS "WHERE (title, number) > ($1::bytea, $2::bytea) "
                        "ORDER BY title, number LIMIT $3::integer"},
     {"k2_last", ITEMS "ORDER BY title DESC, number DESC LIMIT 1"}},
    {{"k3_seek", ITEMS "WHERE package >= $1::bytea ORDER BY package, number "
                       "LIMIT 16"},
     {"k3_from", ITEMS "WHERE (package, number) >= ($1::bytea, $2::bytea) "
                       "ORDER BY package, number LIMIT $3::integer"},
     {"k3_after", ITEMS "WHERE (package, number) > ($1::bytea, $2::bytea) "
                        "ORDER BY package, number LIMIT $3::integer"},
     {"k3_last", ITEMS "ORDER BY package DESC, number DESC LIMIT 1"}},
};
#undef ITEMS
static_assert(std::size(kServerOrderSql) == std::size(kKeyTable));

// Each change is one statement, so one transaction, committed before the
// answer comes. The write and the rewrite also say whether another item
// holds the same title or package ("02").
#define SHARED_FIELDS                                                       \
  "WITH other AS (SELECT EXISTS (SELECT 1 FROM listem WHERE title = "      \
  "$2::bytea AND number <> $1::bytea) OR EXISTS (SELECT 1 FROM listem "    \
  "WHERE package = $3::bytea AND number <> $1::bytea) AS shared) "
inline constexpr ServerSql kInsertServerSql = {
    "insert", SHARED_FIELDS
    "INSERT INTO listem (number, title, package, artist) "
    "VALUES ($1::bytea, $2::bytea, $3::bytea, $4::bytea) "
    "RETURNING (SELECT shared FROM other)"};
inline constexpr ServerSql kUpdateServerSql = {
    "update", SHARED_FIELDS
    "UPDATE listem SET title = $2::bytea, package = $3::bytea, "
    "artist = $4::bytea WHERE number = $1::bytea "
    "RETURNING (SELECT shared FROM other)"};
#undef SHARED_FIELDS
inline constexpr ServerSql kRemoveServerSql = {
    "remove", "DELETE FROM listem WHERE number = $1::bytea"};

// A load: the seed that TINIT stores goes ($1 to $4 its fields); whether
// any other item stands; and items added a batch at a time, every item of
// a batch in one value, its records end to end, each cut into its fields
// by the server.
inline constexpr ServerSql kSeedRemovalServerSql = {
    "seed_removal",
    "DELETE FROM listem WHERE number = $1::bytea AND title = $2::bytea AND "
    "package = $3::bytea AND artist = $4::bytea"};
inline constexpr SqlText kAnyItemSql = "SELECT EXISTS (SELECT 1 FROM listem)";
inline constexpr ServerSql kLoadServerSql = {
    "load",
    "INSERT INTO listem (number, title, package, artist) "
    "SELECT substring($1::bytea FROM i * 77 + 1 FOR 5), "
    "substring($1::bytea FROM i * 77 + 6 FOR 32), "
    "substring($1::bytea FROM i * 77 + 38 FOR 8), "
    "substring($1::bytea FROM i * 77 + 46 FOR 32) "
    "FROM generate_series(0, length($1::bytea) / 77 - 1) AS i ORDER BY i"};
static_assert(kRecordLength == 77 && offsetof(Listem, title) == 5 &&
              offsetof(Listem, package) == 37 && offsetof(Listem, artist) == 45,
              "kLoadServerSql cuts records of this layout");

}  // namespace catalogue
