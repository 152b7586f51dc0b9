/*
 * Reads and writes the items of a catalogue database directly through SQLite, and computes the
 * text that their display and listing should give. Items that ReadItems accepts have fixed field
 * widths and strictly rising numbers. ExpectedListing filters them with Listed, sorts them and
 * passes each field through ShownField. A database that cannot be read is reported to the caller
 * as a problem text, while a failed setup goes to SetupFailed.
 */
#include "catalogue_view.h"

#include <locale.h>
#include <sqlite3.h>
#include <wchar.h>
#include <wctype.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "format_chars.h"
#include "fuzz_check.h"
#include "program_runner.h"
#include "screen_text.h"

namespace catalogue_fuzz {
namespace {

using harness::Padded;

// Bytes per field, in the index order of FieldOf, which is also the column order of the SELECT and
// the INSERT.
constexpr std::size_t kWidths[] = {5, 32, 8, 32};

std::string& FieldOf(Item& item, int i) {
  switch (i) {
    case 0: return item.number;
    case 1: return item.title;
    case 2: return item.package;
    default: return item.artist;
  }
}

}  // namespace

// The text fields hold zero bytes, not spaces, so this item sorts below an all-space key and
// Listed leaves it out.
Item SeedItem() {
  return {"00000", std::string(32, '\0'), std::string(8, '\0'),
          std::string(32, '\0')};
}

Item MakeItem(const std::string& number, const std::string& title,
              const std::string& package, const std::string& artist) {
  return {Padded(number, 5), Padded(title, 32), Padded(package, 8),
          Padded(artist, 32)};
}

// The first failure clears ok and sets the problem; later steps are then skipped, but the
// statement and the handle are still released. After a failure, items may hold the rows accepted
// before it.
bool ReadItems(const std::string& db_path, std::vector<Item>* items,
               std::string* problem) {
  items->clear();
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
      SQLITE_OK) {
    *problem = "cannot open the catalogue: " + std::string(sqlite3_errmsg(db));
    // SQLite can hand out a handle even when opening fails; it holds the message, so it is closed
    // only after the message is copied.
    sqlite3_close(db);
    return false;
  }
  bool ok = true;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) !=
      SQLITE_OK) {
    *problem = "integrity_check: " + std::string(sqlite3_errmsg(db));
    ok = false;
  }
  std::string check;
  // A sound database gives the single row "ok"; otherwise there may be several rows, joined here
  // into one message.
  while (ok && sqlite3_step(s) == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(s, 0);
    if (!check.empty()) check += "; ";
    check += text != nullptr ? reinterpret_cast<const char*>(text) : "<null>";
  }
  sqlite3_finalize(s);
  if (ok && check != "ok") {
    *problem = "integrity_check: " + check;
    ok = false;
  }
  // The old statement is finalized. If the next prepare is skipped, the last sqlite3_finalize must
  // get null, which it ignores, and not the stale pointer.
  s = nullptr;
  if (ok && sqlite3_prepare_v2(db,
                               "SELECT number, title, package, artist FROM "
                               "listem ORDER BY number",
                               -1, &s, nullptr) != SQLITE_OK) {
    *problem = "cannot read listem: " + std::string(sqlite3_errmsg(db));
    ok = false;
  }
  int rc = SQLITE_DONE;
  while (ok && (rc = sqlite3_step(s)) == SQLITE_ROW) {
    Item item;
    for (int i = 0; i < 4 && ok; ++i) {
      // SQLite columns may hold values of other types, so type and length are both checked before
      // kWidths[i] bytes are copied. The explicit length also keeps zero bytes inside a field.
      if (sqlite3_column_type(s, i) != SQLITE_BLOB ||
          static_cast<std::size_t>(sqlite3_column_bytes(s, i)) != kWidths[i]) {
        *problem = "field " + std::to_string(i + 1) + " of item " +
                   std::to_string(items->size() + 1) +
                   " is not a blob of its width";
        ok = false;
        break;
      }
      FieldOf(item, i).assign(
          static_cast<const char*>(sqlite3_column_blob(s, i)), kWidths[i]);
    }
    if (ok && item.number.find_first_not_of("0123456789") != std::string::npos) {
      *problem = "number \"" + Escaped(item.number) + "\" is not 5 digits";
      ok = false;
    }
    // With five digits each, string order equals numeric order, and an equal neighbour is a
    // duplicate.
    if (ok && !items->empty() && items->back().number >= item.number) {
      *problem = "numbers not unique or not in order at " + item.number;
      ok = false;
    }
    if (ok) items->push_back(item);
  }
  // The loop also stops when a step fails; only SQLITE_DONE means that all rows were seen.
  if (ok && rc != SQLITE_DONE) {
    *problem = "reading listem: " + std::string(sqlite3_errmsg(db));
    ok = false;
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
  return ok;
}

void PlaceItems(const std::string& db_path, const std::vector<Item>& items) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
      SQLITE_OK)
    SetupFailed("cannot open " + db_path);
  sqlite3_stmt* s = nullptr;
  // All items go into one transaction. If an insert fails, COMMIT is skipped and closing the
  // connection rolls back, so no partial set remains.
  bool ok = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(db, "INSERT INTO listem VALUES(?1, ?2, ?3, ?4)",
                               -1, &s, nullptr) == SQLITE_OK;
  for (const Item& item : items) {
    if (!ok) break;
    Item copy = item;
    for (int i = 0; i < 4; ++i) {
      const std::string& field = FieldOf(copy, i);
      // SQLITE_TRANSIENT makes SQLite take its own copy, since the bindings outlast `copy`, which
      // dies at the end of each pass.
      sqlite3_bind_blob(s, i + 1, field.data(), static_cast<int>(field.size()),
                        SQLITE_TRANSIENT);
    }
    ok = sqlite3_step(s) == SQLITE_DONE;
    sqlite3_reset(s);
  }
  sqlite3_finalize(s);
  if (ok) ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  std::string error = sqlite3_errmsg(db);
  sqlite3_close(db);
  if (!ok) SetupFailed("cannot place items in " + db_path + ": " + error);
}

std::string ShowItems(const std::vector<Item>& items) {
  std::string text;
  for (const Item& item : items)
    text += "  " + Escaped(item.number) + "|" + Escaped(item.title) + "|" +
            Escaped(item.package) + "|" + Escaped(item.artist) + "\n";
  return text;
}

// Replaces each byte of an unprintable or broken character with '?', then pads to as many columns
// as the field has bytes. An 8-byte field of C3 A9 and six spaces takes 7 columns, so one space is
// added.
std::string ShownField(const std::string& field) {
  static const locale_t utf8 =
      newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (utf8 == static_cast<locale_t>(nullptr)) SetupFailed("no C.UTF-8 locale");
  std::string shown;
  std::size_t columns = 0;
  for (std::size_t i = 0; i < field.size();) {
    std::size_t len = Utf8CharAt(field, i);
    unsigned char lead = static_cast<unsigned char>(field[i]);
    wint_t c = lead;
    if (len > 1) c &= 0x7Fu >> len;
    for (std::size_t k = 1; k < len; ++k)
      c = (c << 6) | (static_cast<unsigned char>(field[i + k]) & 0x3Fu);
    // These two joiners are kept even when CharFormat is true for them.
    bool joiner = c == 0x200C || c == 0x200D;
    bool printable = len > 0 && c >= 0x20 && !(c >= 0x7F && c <= 0x9F) &&
                     iswprint_l(c, utf8) != 0 &&
                     (joiner || !catalogue::CharFormat(c));
    if (printable) {
      shown += field.substr(i, len);
      // wcwidth has no locale argument and uses the thread's locale, so that is switched for the
      // call and put back.
      locale_t before = uselocale(utf8);
      columns += static_cast<std::size_t>(wcwidth(static_cast<wchar_t>(c)));
      uselocale(before);
    } else {
      shown.append(len > 0 ? len : 1, '?');
      columns += len > 0 ? len : 1;
    }
    i += len > 0 ? len : 1;
  }
  // The comparison comes first because the unsigned subtraction would wrap if the columns exceeded
  // the bytes.
  return shown + std::string(columns < field.size() ? field.size() - columns : 0, ' ');
}

int ScreenColumns(const std::string& text) {
  static const locale_t utf8 =
      newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (utf8 == static_cast<locale_t>(nullptr)) SetupFailed("no C.UTF-8 locale");
  locale_t before = uselocale(utf8);
  // Each wide character comes from at least one byte, so this size always has room for the
  // terminator. Conversion stops at the first zero byte in the text.
  std::wstring wide(text.size() + 1, L'\0');
  std::size_t n = mbstowcs(wide.data(), text.c_str(), wide.size());
  // The result is -1 both for bytes that do not convert and for text holding an unprintable
  // character, such as a line end.
  int columns = n == static_cast<std::size_t>(-1) ? -1 : wcswidth(wide.data(), n);
  uselocale(before);
  return columns;
}

bool Listed(const Item& item, ListKey key) {
  const std::string& field = key == ListKey::kTitle ? item.title : item.package;
  // memcmp compares unsigned bytes: an all-space key is listed, one starting with a zero byte is
  // not, and one starting with 0xC3 is.
  return std::memcmp(field.data(), std::string(field.size(), ' ').data(),
                     field.size()) >= 0;
}

std::string ExpectedListing(std::vector<Item> items, ListKey key) {
  auto field = [key](const Item& item) -> const std::string& {
    return key == ListKey::kTitle ? item.title : item.package;
  };
  items.erase(std::remove_if(items.begin(), items.end(),
                             [key](const Item& i) { return !Listed(i, key); }),
              items.end());
  // Byte order of the key field (std::string compares as unsigned char),
  // equal keys by number.
  std::stable_sort(items.begin(), items.end(),
                   [&](const Item& a, const Item& b) {
                     if (field(a) != field(b)) return field(a) < field(b);
                     return a.number < b.number;
                   });
  std::string out =
      "                               QUICK VIEW\r\n"
      " \r\n"
      "MUSIC TITLE                        PACKAGE                ARTIST\r\n"
      " \r\n";
  auto pause = [&out](std::size_t count) {
    char digits[8];
    // The modulo keeps the count at five digits, so 100000 items show as 00000.
    std::snprintf(digits, sizeof digits, "%05zu", count % 100000);
    out += " \r\nPRESS ENTER TO CONTINUE . . .                            "
           "RECORD COUNT: ";
    out += digits;
    out += "\r\n";
  };
  std::size_t shown = 0;
  for (const Item& item : items) {
    // The pause comes before the next item, not after the 18th, so 18 items give only the closing
    // pause and 19 give pauses at 18 and 19. An empty listing still closes with 00000.
    if (shown > 0 && shown % 18 == 0) pause(shown);
    out += harness::ListingLine(ShownField(item.title),
                                ShownField(item.package),
                                ShownField(item.artist));
    ++shown;
  }
  pause(shown);
  return out;
}

int LastRecordCount(const std::string& out) {
  static const char kLabel[] = "RECORD COUNT: ";
  // Searching from the end finds the closing count, past those of the earlier pauses. Output cut
  // off within the digits gives -1.
  std::size_t at = out.rfind(kLabel);
  if (at == std::string::npos) return -1;
  std::string digits = out.substr(at + sizeof kLabel - 1, 5);
  if (digits.size() != 5 ||
      digits.find_first_not_of("0123456789") != std::string::npos)
    return -1;
  return std::stoi(digits);
}

}  // namespace catalogue_fuzz
