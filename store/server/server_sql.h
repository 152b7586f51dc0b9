// Every statement the server kind sends: what each unit begins with, the
// catalogue's tables, the key orders and the changes. Values are always
// parameters.
#pragma once

#include <cstddef>
#include <iterator>

#include "record.h"
#include "sql_text.h"

namespace catalogue {

// A load's transaction spans several round trips.
inline constexpr SqlText kBeginSql = "BEGIN ISOLATION LEVEL READ COMMITTED";
inline constexpr SqlText kCommitSql = "COMMIT";
inline constexpr SqlText kRollbackSql = "ROLLBACK";

// The settings a unit relies on, pinned for its transaction alone: names
// are looked up in pg_catalog first (it is searched first when the path
// does not name it), then in the catalogue's schema, where tables are made,
// and in this session's temporary schema last; an item another session is
// changing is waited for no longer than a second; a commit is on disk (and
// on a synchronous standby) before the server answers, whatever its own
// default.
#define PIN_SETTINGS(PATH)                                                   \
  "pg_catalog.set_config('search_path', " PATH ", true), "                  \
  "pg_catalog.set_config('lock_timeout', '1s', true), "                     \
  "pg_catalog.set_config('synchronous_commit', 'on', true)"
#define SCHEMA_PATH(SCHEMA)                                                  \
  "pg_catalog.quote_ident(" SCHEMA ") OPERATOR(pg_catalog.||) ', pg_temp'"
// $1: the catalogue's schema.
inline constexpr SqlText kPinSql =
    "SELECT " PIN_SETTINGS(SCHEMA_PATH("$1::pg_catalog.text"));
// A page of a listing, which may only read.
inline constexpr SqlText kPinReadingSql =
    "SELECT " PIN_SETTINGS(SCHEMA_PATH("$1::pg_catalog.text"))
    ", pg_catalog.set_config('transaction_read_only', 'on', true)";
// The open's: the first schema of the session's own search path, which it
// answers (null when none of the path exists; the path is then left as
// the session's).
inline constexpr SqlText kPinFoundSchemaSql =
    "SELECT here.name, " PIN_SETTINGS(
        "COALESCE(" SCHEMA_PATH("here.name") ", "
        "pg_catalog.current_setting('search_path'))") " FROM (SELECT "
    "pg_catalog.current_schema() AS name) AS here";
#undef SCHEMA_PATH
#undef PIN_SETTINGS

// Once a connection, for the session, and nothing relies on them: the
// server notices a client machine that vanished within a minute, and never
// closes a session for being idle.
inline constexpr SqlText kSessionSettingsSql =
    "SELECT pg_catalog.set_config('tcp_keepalives_idle', '10', false), "
    "pg_catalog.set_config('tcp_keepalives_interval', '5', false), "
    "pg_catalog.set_config('tcp_keepalives_count', '3', false), "
    "pg_catalog.set_config('tcp_user_timeout', '30000', false), "
    "pg_catalog.set_config('idle_session_timeout', '0', false)";

inline constexpr SqlText kDeclarationSql =
    "SELECT key_number, field, field_offset, field_length, duplicates, "
    "record_length FROM listem_declaration ORDER BY key_number";

// A new catalogue, made in the open's transaction with its seed item. The
// CHECKs keep every stored field a byte string of its width, whoever
// writes the table; the two indexes give the title and package orders,
// duplicates by number, and hold the other fields too.
inline constexpr SqlText kCreateListemSql =
    "CREATE TABLE listem ("
    "number bytea NOT NULL "
    "CONSTRAINT listem_number_width CHECK (octet_length(number) = 5), "
    "title bytea NOT NULL "
    "CONSTRAINT listem_title_width CHECK (octet_length(title) = 32), "
    "package bytea NOT NULL "
    "CONSTRAINT listem_package_width CHECK (octet_length(package) = 8), "
    "artist bytea NOT NULL "
    "CONSTRAINT listem_artist_width CHECK (octet_length(artist) = 32), "
    "CONSTRAINT listem_pkey PRIMARY KEY (number))";
inline constexpr SqlText kCreateTitleIndexSql =
    "CREATE INDEX listem_title ON listem (title, number) "
    "INCLUDE (package, artist)";
inline constexpr SqlText kCreatePackageIndexSql =
    "CREATE INDEX listem_package ON listem (package, number) "
    "INCLUDE (title, artist)";
inline constexpr SqlText kCreateDeclarationSql =
    "CREATE TABLE listem_declaration (key_number integer PRIMARY KEY, "
    "field text NOT NULL, field_offset integer NOT NULL, "
    "field_length integer NOT NULL, duplicates boolean NOT NULL, "
    "record_length integer NOT NULL)";
inline constexpr SqlText kDeclareSql =
    "INSERT INTO listem_declaration VALUES (1, 'number', 0, 5, false, 77), "
    "(2, 'title', 5, 32, true, 77), (3, 'package', 37, 8, true, 77)";

// TINIT's emptying, and the seed item it stores in the same transaction:
// number 00000, every other byte 0x00. No program ever finds the catalogue
// without it.
inline constexpr SqlText kEmptyServerSql = "DELETE FROM listem";
inline constexpr SqlText kSeedSql =
    "INSERT INTO listem VALUES ('00000'::pg_catalog.bytea, "
    "pg_catalog.decode(pg_catalog.repeat('00', 32), 'hex'), "
    "pg_catalog.decode(pg_catalog.repeat('00', 8), 'hex'), "
    "pg_catalog.decode(pg_catalog.repeat('00', 32), 'hex'))";

// The statements of one key order: the first page of items at or above a
// value (a search: 16 items, kSeekPage), the items at or after an item,
// after an item, and the last item. The seek takes (value); the number
// order's others (number, page size); the other orders' (value, number,
// page size).
inline constexpr int kSeekPage = 16;
struct ServerOrderSql {
  SqlText seek, from, after, last;
};

#define ITEMS "SELECT number, title, package, artist FROM listem "
inline constexpr ServerOrderSql kServerOrderSql[] = {
    {{ITEMS "WHERE number >= $1::bytea ORDER BY number LIMIT 16"},
     {ITEMS "WHERE number >= $1::bytea ORDER BY number "
                       "LIMIT $2::integer"},
     {ITEMS "WHERE number > $1::bytea ORDER BY number "
                        "LIMIT $2::integer"},
     {ITEMS "ORDER BY number DESC LIMIT 1"}},
    {{ITEMS "WHERE title >= $1::bytea ORDER BY title, number "
                       "LIMIT 16"},
     {ITEMS "WHERE (title, number) >= ($1::bytea, $2::bytea) "
                       "ORDER BY title, number LIMIT $3::integer"},
     {ITEMS "WHERE (title, number) > ($1::bytea, $2::bytea) "
                        "ORDER BY title, number LIMIT $3::integer"},
     {ITEMS "ORDER BY title DESC, number DESC LIMIT 1"}},
    {{ITEMS "WHERE package >= $1::bytea ORDER BY package, number "
                       "LIMIT 16"},
     {ITEMS "WHERE (package, number) >= ($1::bytea, $2::bytea) "
                       "ORDER BY package, number LIMIT $3::integer"},
     {ITEMS "WHERE (package, number) > ($1::bytea, $2::bytea) "
                        "ORDER BY package, number LIMIT $3::integer"},
     {ITEMS "ORDER BY package DESC, number DESC LIMIT 1"}},
};
#undef ITEMS
static_assert(std::size(kServerOrderSql) == std::size(kKeyTable));

// A change is one statement in a unit of its own. The write and the
// rewrite also say whether another item holds the same title or package
// ("02"). The rewrite and the delete apply only to the item as this
// program knows it ($1 to $4), all four fields, so a change that another
// program made meanwhile is never overwritten: no row is then changed.
#define SHARED_FIELDS(TITLE, PACKAGE)                                       \
  "WITH other AS (SELECT EXISTS (SELECT 1 FROM listem WHERE title = "      \
  TITLE "::bytea AND number <> $1::bytea) OR EXISTS (SELECT 1 FROM "       \
  "listem WHERE package = " PACKAGE "::bytea AND number <> $1::bytea) "    \
  "AS shared) "
inline constexpr SqlText kInsertServerSql =
    SHARED_FIELDS("$2", "$3")
    "INSERT INTO listem (number, title, package, artist) "
    "VALUES ($1::bytea, $2::bytea, $3::bytea, $4::bytea) "
    "RETURNING (SELECT shared FROM other)";
// $5 to $7: the new title, package and artist.
inline constexpr SqlText kUpdateServerSql =
    SHARED_FIELDS("$5", "$6")
    "UPDATE listem SET title = $5::bytea, package = $6::bytea, "
    "artist = $7::bytea WHERE number = $1::bytea AND title = $2::bytea AND "
    "package = $3::bytea AND artist = $4::bytea "
    "RETURNING (SELECT shared FROM other)";
#undef SHARED_FIELDS
inline constexpr SqlText kRemoveServerSql =
    "DELETE FROM listem WHERE number = $1::bytea AND title = $2::bytea AND "
    "package = $3::bytea AND artist = $4::bytea";

// A load: the seed that TINIT stores goes ($1 to $4 its fields, as
// kRemoveServerSql); whether any other item stands; and items added a batch at a
// time, every item of a batch in one value, its records end to end, each
// cut into its fields by the server.
inline constexpr SqlText kAnyItemServerSql = "SELECT EXISTS (SELECT 1 FROM listem)";
inline constexpr SqlText kLoadSql =
    "INSERT INTO listem (number, title, package, artist) "
    "SELECT substring($1::bytea FROM i * 77 + 1 FOR 5), "
    "substring($1::bytea FROM i * 77 + 6 FOR 32), "
    "substring($1::bytea FROM i * 77 + 38 FOR 8), "
    "substring($1::bytea FROM i * 77 + 46 FOR 32) "
    "FROM generate_series(0, length($1::bytea) / 77 - 1) AS i ORDER BY i";
static_assert(kRecordLength == 77 && offsetof(Listem, title) == 5 &&
              offsetof(Listem, package) == 37 && offsetof(Listem, artist) == 45,
              "kLoadSql cuts records of this layout");

}  // namespace catalogue
