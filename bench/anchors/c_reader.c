/* The whole quick view in C: every item at or above a key of spaces,
   through the covering index of the title (argument "title") or of the
   package type ("package"), written to standard output in the same bytes
   as the listing programs write into a file. Each field is checked for its
   width, as the programs check it. */
#include <sqlite3.h>
#include <string.h>

#include "quick_view.h"

int main(int argc, char** argv) {
  int by_title = argc > 1 && strcmp(argv[1], "title") == 0;
  const char* sql =
      by_title ? "SELECT title, package, artist FROM listem WHERE title >= ?1 "
                 "ORDER BY title, number"
               : "SELECT title, package, artist FROM listem WHERE package >= ?1 "
                 "ORDER BY package, number";
  sqlite3* db = NULL;
  sqlite3_stmt* items = NULL;
  char spaces[32];
  int rc;
  memset(spaces, ' ', sizeof spaces);
  if (sqlite3_open_v2("tunez.dat", &db, SQLITE_OPEN_READONLY, NULL) != SQLITE_OK ||
      sqlite3_prepare_v2(db, sql, -1, &items, NULL) != SQLITE_OK)
    return 1;
  sqlite3_bind_blob(items, 1, spaces, by_title ? 32 : 8, SQLITE_STATIC);
  if (!QuickViewHeading()) return 1;
  while ((rc = sqlite3_step(items)) == SQLITE_ROW) {
    if (sqlite3_column_bytes(items, 0) != 32 ||
        sqlite3_column_bytes(items, 1) != 8 ||
        sqlite3_column_bytes(items, 2) != 32 ||
        !QuickViewItem(sqlite3_column_blob(items, 0),
                       sqlite3_column_blob(items, 1),
                       sqlite3_column_blob(items, 2)))
      return 1;
  }
  if (rc != SQLITE_DONE) return 1;
  sqlite3_finalize(items);
  sqlite3_close(db);
  return QuickViewEnd() ? 0 : 1;
}
