// The engine's connection to tunez.dat: starting the engine, opening the
// file and setting the connection up, and what runs on it at the open.
#pragma once

#include <sqlite3.h>

#include "file/file_open_checks.h"
#include "file/file_statement.h"
#include "file_status.h"
#include "keyed_file.h"
#include "lock_wait.h"
#include "sql_text.h"

namespace catalogue {

// Starts the engine once per run, before any use of it.
void StartEngine();

// Opens the engine on the existing file at `place` into *db, reading
// nothing yet; a lock another program holds is waited for as `lock_wait`
// says. "00", or the status of the failure (*db empty when the engine
// could not open the file at all).
FileStatus Connect(const FilePlace& place, LockWait* lock_wait,
                   EngineConnection* db);

// Sets the connection's durability, cache and journal limit; reads the
// file.
FileStatus SetUpConnection(sqlite3* db);

// An updater must be able to write the file ("37" when it may not); one
// that changes items gets the larger cache of its title searches.
FileStatus TakeAccess(KeyedFile::Mode mode, sqlite3* db);

// Runs `sql` during the open: "00" or the status of the engine's failure.
FileStatus ExecAtOpen(sqlite3* db, SqlText sql);

}  // namespace catalogue
