/* The least a listing on a server does, with the client library used
   directly: connects to the URI of the first argument and, with the
   argument "list", fetches every item at or above a key of spaces in the
   order of the title ("title") or of the package type ("package") with one
   statement and writes them in the bytes of the quick view; with "first",
   fetches only the first of them and writes one line. */
#include <libpq-fe.h>
#include <string.h>

#include "quick_view.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  int by_title = strcmp(argv[3], "title") == 0;
  int first = strcmp(argv[2], "first") == 0;
  const char* sql =
      by_title ? (first ? "SELECT title, package, artist FROM listem WHERE "
                          "title >= $1::bytea ORDER BY title, number LIMIT 1"
                        : "SELECT title, package, artist FROM listem WHERE "
                          "title >= $1::bytea ORDER BY title, number")
               : (first ? "SELECT title, package, artist FROM listem WHERE "
                          "package >= $1::bytea ORDER BY package, number LIMIT 1"
                        : "SELECT title, package, artist FROM listem WHERE "
                          "package >= $1::bytea ORDER BY package, number");
  char spaces[32];
  memset(spaces, ' ', sizeof spaces);
  const char* values[1] = {spaces};
  int lengths[1] = {by_title ? 32 : 8};
  int formats[1] = {1};
  PGconn* conn = PQconnectdb(argv[1]);
  if (PQstatus(conn) != CONNECTION_OK) return 1;
  PGresult* rows = PQexecParams(conn, sql, 1, NULL, values, lengths, formats, 1);
  if (PQresultStatus(rows) != PGRES_TUPLES_OK) return 1;
  int n = PQntuples(rows);
  if (first) {
    char line[80];
    memset(line, ' ', sizeof line);
    if (n > 0 && PQgetlength(rows, 0, 0) == 32)
      memcpy(line, PQgetvalue(rows, 0, 0), 32);
    line[78] = '\r';
    line[79] = '\n';
    return write(1, line, sizeof line) == (ssize_t)sizeof line ? 0 : 1;
  }
  if (!QuickViewHeading()) return 1;
  for (int i = 0; i < n; ++i) {
    if (PQgetlength(rows, i, 0) != 32 || PQgetlength(rows, i, 1) != 8 ||
        PQgetlength(rows, i, 2) != 32 ||
        !QuickViewItem(PQgetvalue(rows, i, 0), PQgetvalue(rows, i, 1),
                       PQgetvalue(rows, i, 2)))
      return 1;
  }
  PQclear(rows);
  PQfinish(conn);
  return QuickViewEnd() ? 0 : 1;
}
