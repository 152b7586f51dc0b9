// The layout of tunez.dat as an SQLite database: the item table, its key
// orders and the recorded declaration. Used only by the keyed file layer.
#pragma once

#include <sqlite3.h>

namespace catalogue {

// Marks the file as a catalogue of this system.
inline constexpr int kApplicationId = 0x54554E5A;

// Creates the tables, indexes, declaration rows and application id in an
// open write transaction. SQLITE_OK or the engine's error.
int CreateCatalogue(sqlite3* db);

enum class SchemaCheck { kCatalogue, kNotCatalogue, kEngineError };

// Checks application id, the objects in the schema and the recorded
// declaration against this program's. On kEngineError, *rc holds the code.
SchemaCheck CheckCatalogue(sqlite3* db, int* rc);

// True when the engine finds nothing damaged in the open file: every page,
// every stored field's width, and the key orders agreeing with the items.
bool NothingDamaged(sqlite3* db);

}  // namespace catalogue
