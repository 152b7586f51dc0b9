// The catalogue file seen directly through SQLite, as a user would see it:
// the items as raw bytes, the engine's own integrity check, items placed by
// hand, and the quick view that a listing must print for given items.
#pragma once

#include <string>
#include <vector>

namespace catalogue_fuzz {

struct Item {
  std::string number, title, package, artist;  // raw bytes
  bool operator==(const Item&) const = default;
};

// The seed item: "00000" and 72 zero bytes.
Item SeedItem();

// Pads with spaces (or cuts) to the field widths 5, 32, 8, 32.
Item MakeItem(const std::string& number, const std::string& title,
              const std::string& package, const std::string& artist);

// Reads every item in number order. False with *problem set when the file
// cannot be read, fails PRAGMA integrity_check, or holds a field that is
// not a blob of its exact width or a number that is not 5 digits.
bool ReadItems(const std::string& db_path, std::vector<Item>* items,
               std::string* problem);

// Adds the items in one transaction; a failure ends the fuzzing.
void PlaceItems(const std::string& db_path, const std::vector<Item>& items);

// The items one per line, fields escaped, for failure reports.
std::string ShowItems(const std::vector<Item>& items);

// What a program shows of a stored field: each byte that is no part of a
// printable UTF-8 character (by the C library under C.UTF-8), or of a
// format character other than the zero width joiner and non-joiner, as
// '?'; then a space for each byte beyond the columns it takes (wcwidth), so
// the field takes as many columns as it has bytes.
std::string ShownField(const std::string& field);

// Screen columns of shown text by the C library's tables under C.UTF-8;
// -1 when it is no valid UTF-8 or holds a character that is not printable.
int ScreenColumns(const std::string& text);

enum class ListKey { kTitle, kPackage };

// Whether the listing by `key` reaches the item: it positions on a key of
// spaces, not less than, so exactly the items whose key field is not below
// spaces in byte order.
bool Listed(const Item& item, ListKey key);

// The exact bytes TLIST (title) or TLIST2 (package) prints for `items` when
// every pause answer is Enter alone and nothing is echoed.
std::string ExpectedListing(std::vector<Item> items, ListKey key);

// The count in the last "RECORD COUNT: nnnnn" of a listing, or -1.
int LastRecordCount(const std::string& out);

}  // namespace catalogue_fuzz
