// The statements that read the items in each key order, by name: a small
// table of SQL per key, and the prepared statements that go with it.
#pragma once

#include <iterator>

#include "record.h"
#include "sql_text.h"
#include "file/file_statement.h"

namespace catalogue {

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

// Those statements of one key order, prepared.
struct KeyOrderStatements {
  SqliteStmt seek, from, after, last;
};

// One of the four, by its name in both tables.
struct OrderQuery {
  SqliteStmt KeyOrderStatements::*statement;
  SqlText KeyOrderSql::*sql;
};
inline constexpr OrderQuery kSeek{&KeyOrderStatements::seek,
                                  &KeyOrderSql::seek};
inline constexpr OrderQuery kFrom{&KeyOrderStatements::from,
                                  &KeyOrderSql::from};
inline constexpr OrderQuery kAfter{&KeyOrderStatements::after,
                                   &KeyOrderSql::after};
inline constexpr OrderQuery kLast{&KeyOrderStatements::last,
                                  &KeyOrderSql::last};

}  // namespace catalogue
