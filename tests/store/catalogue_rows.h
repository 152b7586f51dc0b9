// Looks at a catalogue file directly with SQLite, the way a user would with
// `sqlite3 tunez.dat 'select * from listem'`, and places items in it.
#pragma once

#include <string>
#include <vector>

#include "temp_dir.h"

// The items in number order, one string each: "00001|TITLE|PACKAGE|ARTIST"
// with trailing spaces cut; a field of 0x00 bytes shows as "<0>". A field
// that is not a byte string of its exact width shows as "<BAD>".
std::vector<std::string> Items(const std::string& db_path);

// Adds an item with each field padded with spaces to its width; the fields
// are bytes, zero bytes included. An SQLite error fails the test.
void PlaceItem(const std::string& db_path, const std::string& number,
               const std::string& title, const std::string& package,
               const std::string& artist);

// "ok" or what PRAGMA integrity_check reports.
std::string IntegrityCheck(const std::string& db_path);

// An item to place; each field is padded with spaces to its width.
struct PlacedItem {
  std::string number, title, package, artist;
};

// A catalogue in `dir` made as a user would: TINIT (the seed item), then
// each item placed with SQLite.
void MakeCatalogue(const TempDir& dir, const std::vector<PlacedItem>& items);

// Runs one SQL script on the file (test set-up only). An SQLite error fails
// the test.
void ExecSql(const std::string& db_path, const char* sql);
