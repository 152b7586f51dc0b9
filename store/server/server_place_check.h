// The open's look at the place a catalogue on a server is in: the schema
// (the first of the session's search path that exists, as the server reads
// that path, so a schema the role may not use is found and refused rather
// than passed over), the role's rights there, and whether listem and its
// declaration are a catalogue's plain tables. Another role may have put
// functions, operators and types of the system's names in that schema or
// in any other on the path, so the look calls only pg_catalog's own, by
// their qualified names, and reads only the system's tables.
//
// The same statement pins the transaction's search path: to the schema and
// pg_temp when the schema's catalogue tables (or none) are fit to be named,
// else to pg_catalog and pg_temp, so no statement after it in the
// transaction can reach a table, view or function of a place that is not a
// catalogue's. A path that does not name pg_catalog has it searched first
// all the same, and leaves the schema where tables are made.
#pragma once

#include "file_status.h"
#include "keyed_file.h"
#include "server/server_statement.h"
#include "sql_text.h"

namespace catalogue {

#define EQ " OPERATOR(pg_catalog.=) "
#define NE " OPERATOR(pg_catalog.<>) "
#define TEXT(literal) "'" literal "'::pg_catalog.text"
#define NAME(literal) "'" literal "'::pg_catalog.name"
// The columns of `c` that are not dropped, as `a`.
#define COLUMNS_OF_C                                                        \
  "FROM pg_catalog.pg_attribute a WHERE a.attrelid" EQ "c.oid AND "         \
  "a.attnum OPERATOR(pg_catalog.>) 0::pg_catalog.int2 AND NOT a.attisdropped "

inline constexpr SqlText kPlaceCheckSql =
    "WITH path AS (SELECT e.at, CASE "
    "WHEN pg_catalog.left(e.m[1], 1)" EQ TEXT("\"") " THEN "
    "pg_catalog.replace(pg_catalog.substr(e.m[1], 2, pg_catalog.length(e.m[1]) "
    "OPERATOR(pg_catalog.-) 2), " TEXT("\"\"") ", " TEXT("\"") ") "
    "ELSE pg_catalog.translate(e.m[1], " TEXT("ABCDEFGHIJKLMNOPQRSTUVWXYZ")
    ", " TEXT("abcdefghijklmnopqrstuvwxyz") ") END AS name "
    "FROM pg_catalog.regexp_matches(pg_catalog.current_setting("
    TEXT("search_path") "), "
    TEXT("[[:space:]]*(\"(?:[^\"]|\"\")*\"|[^,[:space:]]+)[[:space:]]*(?:,|$)")
    ", " TEXT("g") ") WITH ORDINALITY AS e(m, at)), "
    // The first element that names a schema: "$user" is the role's own,
    // pg_temp never holds a catalogue.
    "place AS MATERIALIZED (SELECT n.oid, n.nspname FROM path p, "
    "pg_catalog.pg_namespace n WHERE p.name" NE TEXT("pg_temp") " AND "
    "n.nspname" EQ "CASE WHEN p.name" EQ TEXT("$user") " THEN CURRENT_USER "
    "ELSE p.name::pg_catalog.name END ORDER BY p.at LIMIT 1), "
    // Pinned already for the look itself, so that the constraints are
    // shown as the system's own functions and operators show, whatever
    // the session's path holds.
    "pinned AS MATERIALIZED (SELECT s.oid, s.nspname, pg_catalog.set_config("
    TEXT("search_path") ", pg_catalog.concat("
    "pg_catalog.quote_ident(s.nspname::pg_catalog.text), "
    TEXT(", pg_temp") "), true) FROM place s), "
    "tables AS MATERIALIZED (SELECT c.oid, c.relname, CASE "
    "WHEN c.relkind" NE "'r'::pg_catalog.\"char\" THEN "
    TEXT("is not a plain table") " "
    "WHEN c.relpersistence" NE "'p'::pg_catalog.\"char\" THEN "
    TEXT("is not logged") " "
    "WHEN c.relispartition OR EXISTS (SELECT FROM pg_catalog.pg_inherits i "
    "WHERE i.inhrelid" EQ "c.oid OR i.inhparent" EQ "c.oid) THEN "
    TEXT("has inheritance or partitions") " "
    "WHEN EXISTS (SELECT FROM pg_catalog.pg_trigger t WHERE t.tgrelid" EQ
    "c.oid) THEN " TEXT("has a trigger") " "
    "WHEN EXISTS (SELECT FROM pg_catalog.pg_rewrite r WHERE r.ev_class" EQ
    "c.oid) THEN " TEXT("has a rule") " "
    "WHEN c.relrowsecurity OR c.relforcerowsecurity OR EXISTS (SELECT FROM "
    "pg_catalog.pg_policy o WHERE o.polrelid" EQ "c.oid) THEN "
    TEXT("has row security") " "
    "WHEN EXISTS (SELECT " COLUMNS_OF_C "AND NOT EXISTS (SELECT FROM "
    "pg_catalog.pg_type t WHERE t.oid" EQ "a.atttypid AND t.typnamespace" EQ
    "'pg_catalog'::pg_catalog.regnamespace::pg_catalog.oid)) THEN "
    TEXT("has a column of a type that is not the system''s own") " "
    "WHEN c.relname" NE NAME("listem") " THEN NULL "
    // listem: its four columns, byte strings that are never null and
    // take nothing but what is written...
    "WHEN NOT COALESCE((SELECT pg_catalog.array_agg(a.attname ORDER BY "
    "a.attnum) " COLUMNS_OF_C ")" EQ
    "'{number,title,package,artist}'::pg_catalog.name[], false) "
    "OR EXISTS (SELECT " COLUMNS_OF_C "AND NOT (a.atttypid" EQ
    "'pg_catalog.bytea'::pg_catalog.regtype::pg_catalog.oid AND a.attnotnull "
    "AND NOT a.atthasdef AND a.attgenerated" EQ "''::pg_catalog.\"char\" "
    "AND a.attidentity" EQ "''::pg_catalog.\"char\")) THEN "
    TEXT("has other columns") " "
    // ...its constraints, as the server shows them...
    "WHEN NOT COALESCE((SELECT pg_catalog.string_agg(pg_catalog.concat("
    "o.conname, " TEXT(" ") ", pg_catalog.pg_get_constraintdef(o.oid)), "
    TEXT(", ") " ORDER BY o.conname) FROM pg_catalog.pg_constraint o "
    "WHERE o.conrelid" EQ "c.oid AND o.contype" NE "'n'::pg_catalog.\"char\")"
    EQ TEXT("listem_artist_width CHECK ((octet_length(artist) = 32)), "
            "listem_number_width CHECK ((octet_length(number) = 5)), "
            "listem_package_width CHECK ((octet_length(package) = 8)), "
            "listem_pkey PRIMARY KEY (number), "
            "listem_title_width CHECK ((octet_length(title) = 32))")
    ", false) THEN " TEXT("has other constraints") " "
    // ...and no other unique key, no index that computes anything. A
    // constraint that calls what is not the system's own shows that
    // function or operator qualified by its schema, under the path pinned.
    "WHEN EXISTS (SELECT FROM pg_catalog.pg_index x WHERE x.indrelid" EQ
    "c.oid AND (x.indexprs IS NOT NULL OR x.indpred IS NOT NULL OR "
    "(x.indisunique AND NOT x.indisprimary))) THEN "
    TEXT("has another unique index, or one on an expression") " "
    "END AS unlike FROM pinned s, pg_catalog.pg_class c WHERE "
    "c.relnamespace" EQ "s.oid AND c.relname" EQ
    "ANY ('{listem,listem_declaration}'::pg_catalog.name[])), "
    "listem AS (SELECT * FROM tables t WHERE t.relname" EQ NAME("listem") "), "
    "declaration AS (SELECT * FROM tables t WHERE t.relname" EQ
    NAME("listem_declaration") "), "
    "look AS (SELECT s.nspname, "
    "pg_catalog.has_schema_privilege(s.oid, " TEXT("USAGE") ") AS usage, "
    "pg_catalog.has_schema_privilege(s.oid, " TEXT("CREATE") ") AS creates, "
    "EXISTS (SELECT FROM listem) AS has_listem, "
    "(SELECT unlike FROM listem) AS listem_unlike, "
    "EXISTS (SELECT FROM declaration) AS has_declaration, "
    "(SELECT unlike FROM declaration) AS declaration_unlike, "
    // A type or domain in a name that is a table's row type when the
    // table is the catalogue's.
    "(SELECT pg_catalog.min(t.typname::pg_catalog.text) FROM "
    "pg_catalog.pg_type t "
    "WHERE t.typnamespace" EQ "s.oid AND t.typname" EQ
    "ANY ('{listem,listem_declaration}'::pg_catalog.name[]) AND NOT EXISTS "
    "(SELECT FROM tables r WHERE r.oid" EQ "t.typrelid)) AS type_taken, "
    // The names the catalogue's indexes would take, when it is made.
    "EXISTS (SELECT FROM pg_catalog.pg_class c WHERE c.relnamespace" EQ
    "s.oid AND c.relname" EQ "ANY ('{listem_pkey,listem_title,"
    "listem_package,listem_declaration_pkey}'::pg_catalog.name[])) "
    "AS names_taken, "
    "COALESCE((SELECT pg_catalog.has_table_privilege(l.oid, " TEXT("SELECT")
    ") FROM listem l), false) AND COALESCE((SELECT "
    "pg_catalog.has_table_privilege(d.oid, " TEXT("SELECT") ") FROM "
    "declaration d), false) AS reads, "
    "COALESCE((SELECT pg_catalog.has_table_privilege(l.oid, "
    TEXT("INSERT, UPDATE, DELETE") ") FROM listem l), false) AS changes "
    "FROM (SELECT) AS one LEFT JOIN pinned s ON true) "
    "SELECT k.nspname, k.usage, k.creates, k.has_listem, k.listem_unlike, "
    "k.has_declaration, k.declaration_unlike, k.type_taken, k.names_taken, "
    "k.reads, k.changes, pg_catalog.current_setting("
    TEXT("transaction_read_only") "), "
    "pg_catalog.set_config(" TEXT("search_path") ", CASE WHEN k.usage AND "
    "k.listem_unlike IS NULL AND k.declaration_unlike IS NULL AND "
    "k.type_taken IS NULL THEN pg_catalog.concat("
    "pg_catalog.quote_ident(k.nspname::pg_catalog.text), "
    TEXT(", pg_temp") ") ELSE " TEXT("pg_catalog, pg_temp")
    " END, true) FROM look k";

#undef EQ
#undef NE
#undef TEXT
#undef NAME
#undef COLUMNS_OF_C

// What kPlaceCheckSql found, for an open in `mode`: "00", with *make when
// the tables are to be made (an open for output that found none), or the
// open's status ("35", "37", "39") with its reason noted for the report.
// The schema found is noted too, for the third line of every failure from
// then on.
FileStatus JudgePlace(const PgResult& look, KeyedFile::Mode mode, bool* make);

}  // namespace catalogue
