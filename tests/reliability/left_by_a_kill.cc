#include "left_by_a_kill.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "temp_dir.h"

namespace {

constexpr char kInsert[] =
    "WITH RECURSIVE n(i) AS (SELECT ?1 UNION ALL SELECT i + 1 FROM n "
    "WHERE i < ?1 + ?2 - 1) "
    "INSERT INTO listem SELECT CAST(printf('%05d', i) AS BLOB), "
    "CAST(printf('%-32s', ?3 || ' ' || i) AS BLOB), "
    "CAST(printf('%-8s', 'CD') AS BLOB), "
    "CAST(printf('%-32s', 'NOBODY') AS BLOB) FROM n";

void Insert(sqlite3* db, int first, int items, const char* title) {
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, kInsert, -1, &s, nullptr);
  sqlite3_bind_int(s, 1, first);
  sqlite3_bind_int(s, 2, items);
  sqlite3_bind_text(s, 3, title, -1, SQLITE_STATIC);
  sqlite3_step(s);
  sqlite3_finalize(s);
}

// Runs `work` on the catalogue in a child that then ends at once, as a
// kill would end it: nothing is closed, committed or rolled back.
template <typename Work>
void InAChildThatDies(const std::string& path, Work work) {
  pid_t pid = fork();
  if (pid == 0) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
        SQLITE_OK)
      work(db);
    _exit(0);
  }
  int status = 0;
  if (pid > 0) waitpid(pid, &status, 0);
}

}  // namespace

bool LeaveHotJournal(const std::string& db, int items) {
  InAChildThatDies(db, [items](sqlite3* c) {
    // A cache of a few pages must spill the change into the file.
    sqlite3_exec(c, "PRAGMA cache_size = 4; BEGIN IMMEDIATE", nullptr, nullptr,
                 nullptr);
    Insert(c, 50000, items, "UNFINISHED");
  });
  std::string head = ReadFileBytes(db + "-journal").substr(0, 8);
  return head.size() == 8 && head.find_first_not_of('\0') != std::string::npos;
}

bool LeaveEarlierVersionsLog(const std::string& db, int items) {
  InAChildThatDies(db, [items](sqlite3* c) {
    sqlite3_exec(c,
                 "PRAGMA locking_mode = EXCLUSIVE; PRAGMA journal_mode = WAL;"
                 "PRAGMA wal_autocheckpoint = 0",
                 nullptr, nullptr, nullptr);
    Insert(c, 60000, items, "LOGGED");
  });
  struct stat st;
  return stat((db + "-wal").c_str(), &st) == 0 && st.st_size > 0 &&
         stat((db + "-shm").c_str(), &st) != 0;
}
