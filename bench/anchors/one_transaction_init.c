/* The least TINIT must do on an existing catalogue: with the programs'
   journal settings (the file held alone, a rollback journal deleted at the
   end, every commit synced in full), empty it and store the seed item in
   one durable transaction. */
#include <sqlite3.h>
#include <string.h>

int main(void) {
  static const char seed[77] = "00000";
  sqlite3* db = NULL;
  sqlite3_stmt* insert = NULL;
  if (sqlite3_open_v2("tunez.dat", &db, SQLITE_OPEN_READWRITE, NULL) != SQLITE_OK ||
      sqlite3_exec(db,
                   "PRAGMA locking_mode = EXCLUSIVE;"
                   "PRAGMA journal_mode = DELETE;"
                   "PRAGMA synchronous = FULL;"
                   "BEGIN EXCLUSIVE;"
                   "DELETE FROM listem",
                   NULL, NULL, NULL) != SQLITE_OK ||
      sqlite3_prepare_v2(db, "INSERT INTO listem VALUES(?1, ?2, ?3, ?4)", -1,
                         &insert, NULL) != SQLITE_OK)
    return 1;
  sqlite3_bind_blob(insert, 1, seed, 5, SQLITE_STATIC);
  sqlite3_bind_blob(insert, 2, seed + 5, 32, SQLITE_STATIC);
  sqlite3_bind_blob(insert, 3, seed + 37, 8, SQLITE_STATIC);
  sqlite3_bind_blob(insert, 4, seed + 45, 32, SQLITE_STATIC);
  if (sqlite3_step(insert) != SQLITE_DONE) return 1;
  sqlite3_finalize(insert);
  if (sqlite3_exec(db, "COMMIT", NULL, NULL, NULL) != SQLITE_OK) return 1;
  return sqlite3_close(db) == SQLITE_OK ? 0 : 1;
}
