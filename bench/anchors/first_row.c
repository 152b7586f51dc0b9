/* The least a program does before its first output: opens tunez.dat in the
   current directory read-only through the shared SQLite library, reads the
   first item in title order at or above a title of spaces, and writes one
   line. Built twice: with the C library alone, and linked with the C++
   runtime as the programs are, so that the difference is what loading that
   runtime costs. */
#include <sqlite3.h>
#include <string.h>
#include <unistd.h>

int main(void) {
  sqlite3* db = NULL;
  sqlite3_stmt* first = NULL;
  char spaces[32];
  char line[78];
  memset(spaces, ' ', sizeof spaces);
  memset(line, ' ', sizeof line);
  if (sqlite3_open_v2("tunez.dat", &db, SQLITE_OPEN_READONLY, NULL) != SQLITE_OK ||
      sqlite3_prepare_v2(db,
                         "SELECT title FROM listem WHERE title >= ?1 "
                         "ORDER BY title, number LIMIT 1",
                         -1, &first, NULL) != SQLITE_OK)
    return 1;
  sqlite3_bind_blob(first, 1, spaces, sizeof spaces, SQLITE_STATIC);
  int rc = sqlite3_step(first);
  if (rc == SQLITE_ROW && sqlite3_column_bytes(first, 0) == 32)
    memcpy(line, sqlite3_column_blob(first, 0), 32);
  else if (rc != SQLITE_DONE)
    return 1;
  line[sizeof line - 2] = '\r';
  line[sizeof line - 1] = '\n';
  return write(1, line, sizeof line) == (ssize_t)sizeof line ? 0 : 1;
}
