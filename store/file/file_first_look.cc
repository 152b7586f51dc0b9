/*
 * Judges a file by steps of rising cost, the first that settles the matter ending the work.
 * LookWithoutWriting turns the path into a read-only URI, opens it, and has ReadHeader fetch 100
 * bytes through the engine's own file handle for CatalogueHeader to test. A header that passes
 * leads to the declaration, read as bytes from the pages where that is enough and otherwise by the
 * engine's schema check. The answer gathers in one FirstLook, and once the open has been tried
 * every outcome passes through the same close.
 */
#include "file/file_first_look.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstring>

#include "file/file_declaration_bytes.h"
#include "file/file_schema.h"

namespace catalogue {
namespace {

constexpr int kHeaderSize = 100;

// "file:" and the path, every byte but the plainest percent-escaped, with
// the engine's switch that reads only this file, as it stands, with no lock.
bool ImmutableUri(const char* path, char (&uri)[4096 * 3 + 32]) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::size_t n = 0;
  // Past the end a character is dropped and n stays at 12319, which the final test takes as not
  // fitting.
  auto put = [&](char c) {
    if (n + 1 < sizeof uri) uri[n++] = c;
  };
  for (const char* c = "file:"; *c != '\0'; ++c) put(*c);
  for (std::size_t i = 0; path[i] != '\0'; ++i) {
    unsigned char b = static_cast<unsigned char>(path[i]);
    bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') ||
                 (b >= '0' && b <= '9') || b == '.' || b == '_' || b == '-' ||
                 (b == '/' && !(i == 1 && path[0] == '/'));
    if (plain) {
      put(static_cast<char>(b));
    } else {
      put('%');
      put(kHex[b >> 4]);
      put(kHex[b & 0x0F]);
    }
  }
  for (const char* c = "?immutable=1"; *c != '\0'; ++c) put(*c);
  uri[n] = '\0';
  return n + 1 < sizeof uri;
}

unsigned Big16(const unsigned char* b) { return (b[0] << 8) | b[1]; }
unsigned long Big32(const unsigned char* b) {
  return (static_cast<unsigned long>(b[0]) << 24) |
         (static_cast<unsigned long>(b[1]) << 16) |
         (static_cast<unsigned long>(b[2]) << 8) | b[3];
}

FirstLook EngineError(sqlite3* db, int rc) {
  return {FirstLook::kEngineError, rc, db ? sqlite3_system_errno(db) : 0};
}

}  // namespace

int ReadHeader(sqlite3* db, unsigned char (&header)[kHeaderSize]) {
  sqlite3_file* file = EngineFile(db);
  if (file == nullptr) return SQLITE_CANTOPEN;
  return file->pMethods->xRead(file, header, kHeaderSize, 0);
}

sqlite3_file* EngineFile(sqlite3* db) {
  sqlite3_file* file = nullptr;
  int rc = sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file);
  // A file that is not open has null pMethods, and ReadHeader calls through it with no test of its
  // own.
  if (rc != SQLITE_OK || file == nullptr || file->pMethods == nullptr)
    return nullptr;
  return file;
}

bool CatalogueHeader(const unsigned char* header, bool* logged) {
  static constexpr char kMagic[] = "SQLite format 3";  // and its zero byte
  if (std::memcmp(header, kMagic, sizeof kMagic) != 0) return false;
  unsigned page = Big16(header + 16);
  // 65536 does not fit the two-byte field, so the format stores it as 1.
  if (page == 1) page = 65536;
  // A power of two shares no bit with the number below it: 4096 & 4095 is 0, but 1000 & 999 is
  // 992.
  if (page < 512 || (page & (page - 1)) != 0) return false;
  *logged = header[18] == 2;
  if (header[18] != header[19] || (header[18] != 1 && header[18] != 2))
    return false;
  return Big32(header + 68) == static_cast<unsigned long>(kApplicationId);
}

FirstLook LookWithoutWriting(const char* path, bool whole) {
  char uri[4096 * 3 + 32];
  if (!ImmutableUri(path, uri)) return {FirstLook::kEngineError, SQLITE_CANTOPEN};
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(uri, &db,
                           SQLITE_OPEN_READONLY | SQLITE_OPEN_URI |
                               SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE,
                           nullptr);
  FirstLook look{FirstLook::kNotCatalogue};
  unsigned char header[kHeaderSize] = {};
  if (rc != SQLITE_OK) {
    look = EngineError(db, rc);
  } else if ((rc = ReadHeader(db, header)) != SQLITE_OK) {
    // Fewer than a header's bytes (an empty file too) is no catalogue.
    look = (rc & 0xFF) == SQLITE_IOERR && rc == SQLITE_IOERR_SHORT_READ
               ? FirstLook{FirstLook::kNotCatalogue}
               : EngineError(db, rc);
  } else if (!CatalogueHeader(header, &look.logged)) {
    // another format or application
  } else if (!whole && !look.logged &&
             DeclarationInBytes(EngineFile(db), header)) {
    look.what = FirstLook::kCatalogue;
  } else {
    // Set before the first statement runs, as the schema about to be read may belong to a file
    // that only has a catalogue's header.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    int check_rc = SQLITE_OK;
    switch (CheckCatalogue(db, &check_rc)) {
      case SchemaCheck::kCatalogue:
        // When damage is found, look.what keeps the kNotCatalogue it started with.
        if (!whole || NothingDamaged(db)) look.what = FirstLook::kCatalogue;
        break;
      case SchemaCheck::kNotCatalogue:
        break;
      case SchemaCheck::kEngineError:
        look = EngineError(db, check_rc);
        break;
    }
  }
  // Comes after the last EngineError, which reads the system errno from the connection; a null db
  // is a harmless no-op.
  sqlite3_close_v2(db);
  if (look.what == FirstLook::kCatalogue)
    std::memcpy(look.header, header, sizeof header);
  return look;
}

}  // namespace catalogue
