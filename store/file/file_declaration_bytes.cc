#include "file/file_declaration_bytes.h"

#include <iterator>
#include <string_view>

#include "file/file_sql.h"
#include "record.h"

namespace catalogue {
namespace {

constexpr unsigned kLeafTablePage = 0x0D;
constexpr int kColumns = 5;  // the most a record of these tables has

unsigned Big16(const unsigned char* b) { return (b[0] << 8) | b[1]; }
unsigned long Big32(const unsigned char* b) {
  return (static_cast<unsigned long>(Big16(b)) << 16) | Big16(b + 2);
}

// A value of a record: an integer, a text, or NULL.
struct Value {
  enum Kind { kNull, kInteger, kText, kOther } kind = kOther;
  long long integer = 0;
  std::string_view text;
};

// Reads a varint at `p`, below `end`; null when it runs past.
const unsigned char* Varint(const unsigned char* p, const unsigned char* end,
                            unsigned long long* value) {
  *value = 0;
  for (int i = 0; i < 9; ++i) {
    if (p >= end) return nullptr;
    unsigned char b = *p++;
    if (i == 8) {
      *value = (*value << 8) | b;
      return p;
    }
    *value = (*value << 7) | (b & 0x7F);
    if ((b & 0x80) == 0) return p;
  }
  return p;
}

// One page of a table with all its rows on it: each row's rowid and up to
// kColumns values, all held on the page.
class LeafPage {
 public:
  LeafPage(const unsigned char* page, unsigned size, unsigned header_at)
      : page_(page), size_(size), header_at_(header_at) {}

  bool Valid() const {
    return header_at_ + 8 <= size_ && page_[header_at_] == kLeafTablePage &&
           header_at_ + 8 + 2 * Cells() <= size_;
  }
  unsigned Cells() const { return Big16(page_ + header_at_ + 3); }

  // Row `i`: false when it is not wholly on the page or not as expected.
  bool Row(unsigned i, unsigned long long* rowid, Value (&values)[kColumns],
           int* count) const {
    unsigned at = Big16(page_ + header_at_ + 8 + 2 * i);
    const unsigned char* end = page_ + size_;
    const unsigned char* p = page_ + at;
    if (at >= size_) return false;
    unsigned long long payload = 0, header_size = 0;
    if ((p = Varint(p, end, &payload)) == nullptr ||
        (p = Varint(p, end, rowid)) == nullptr ||
        payload > static_cast<unsigned long long>(end - p) ||
        payload > size_ - 35)  // larger ones spill to other pages
      return false;
    const unsigned char* record = p;
    const unsigned char* record_end = p + payload;
    const unsigned char* types = Varint(record, record_end, &header_size);
    if (types == nullptr || header_size > payload) return false;
    const unsigned char* types_end = record + header_size;
    const unsigned char* data = types_end;
    *count = 0;
    while (types < types_end) {
      unsigned long long type = 0;
      if ((types = Varint(types, types_end, &type)) == nullptr ||
          *count == kColumns)
        return false;
      Value& v = values[(*count)++];
      static constexpr int kIntegerBytes[] = {0, 1, 2, 3, 4, 6, 8};
      if (type == 0) {
        v.kind = Value::kNull;
      } else if (type <= 6) {
        int n = kIntegerBytes[type];
        if (record_end - data < n) return false;
        long long x = (data[0] & 0x80) ? -1 : 0;
        for (int k = 0; k < n; ++k) x = (x << 8) | data[k];
        v.kind = Value::kInteger;
        v.integer = x;
        data += n;
      } else if (type == 8 || type == 9) {
        v.kind = Value::kInteger;
        v.integer = type == 9;
      } else if (type >= 13 && type % 2 == 1) {
        unsigned long long n = (type - 13) / 2;
        if (static_cast<unsigned long long>(record_end - data) < n) return false;
        v.kind = Value::kText;
        v.text = std::string_view(reinterpret_cast<const char*>(data), n);
        data += n;
      } else {
        return false;  // a real or a blob: not in these tables
      }
    }
    return data == record_end;
  }

 private:
  const unsigned char* page_;
  unsigned size_, header_at_;
};

bool Integer(const Value& v, long long expected) {
  return v.kind == Value::kInteger && v.integer == expected;
}
bool Text(const Value& v, std::string_view expected) {
  return v.kind == Value::kText && v.text == expected;
}

// Page `number` of `file` into `page`.
bool ReadPage(sqlite3_file* file, unsigned number, unsigned size,
              unsigned char* page) {
  return number >= 1 &&
         file->pMethods->xRead(file, page, static_cast<int>(size),
                               static_cast<sqlite3_int64>(number - 1) * size) ==
             SQLITE_OK;
}

// The five objects on the first page, as kSchemaObjects has them; the
// root pages of the two declaration tables.
bool SchemaInBytes(const LeafPage& first, unsigned long pages,
                   unsigned* record_root, unsigned* keys_root) {
  constexpr unsigned kObjects = std::size(kSchemaObjects);
  if (!first.Valid() || first.Cells() != kObjects) return false;
  bool seen[kObjects] = {};
  long long roots[kObjects] = {};
  for (unsigned i = 0; i < kObjects; ++i) {
    unsigned long long rowid = 0;
    Value v[kColumns];
    int count = 0;
    if (!first.Row(i, &rowid, v, &count) || count != 5) return false;
    unsigned which = 0;
    while (which < kObjects && !Text(v[1], kSchemaObjects[which].name)) ++which;
    if (which == kObjects || seen[which]) return false;
    const SchemaObject& object = kSchemaObjects[which];
    // An index's table (the third) is the items' table.
    std::string_view table =
        std::string_view(object.type) == "index" ? "listem" : object.name;
    if (!Text(v[0], object.type) || !Text(v[2], table) ||
        v[3].kind != Value::kInteger || v[3].integer < 2 ||
        v[3].integer > static_cast<long long>(pages) ||
        !Text(v[4], object.sql.c_str()))
      return false;
    for (long long root : roots)
      if (root == v[3].integer) return false;  // each object its own page
    seen[which] = true;
    roots[which] = v[3].integer;
    if (v[1].text == "file_declaration")
      *record_root = static_cast<unsigned>(v[3].integer);
    if (v[1].text == "key_declaration")
      *keys_root = static_cast<unsigned>(v[3].integer);
  }
  return true;
}

bool RecordLengthInBytes(const LeafPage& page) {
  unsigned long long rowid = 0;
  Value v[kColumns];
  int count = 0;
  return page.Valid() && page.Cells() == 1 && page.Row(0, &rowid, v, &count) &&
         count == 1 && Integer(v[0], static_cast<long long>(kRecordLength));
}

bool KeysInBytes(const LeafPage& page) {
  static constexpr const char* kFieldNames[] = {"number", "title", "package"};
  if (!page.Valid() || page.Cells() != std::size(kKeyTable)) return false;
  for (unsigned i = 0; i < std::size(kKeyTable); ++i) {
    const KeyDeclaration& k = kKeyTable[i];
    int n = static_cast<int>(k.key);
    unsigned long long rowid = 0;
    Value v[kColumns];
    int count = 0;
    // The key number is the row's id; the record holds NULL in its place.
    if (!page.Row(i, &rowid, v, &count) || count != 5 ||
        rowid != static_cast<unsigned long long>(n) ||
        v[0].kind != Value::kNull || !Text(v[1], kFieldNames[n - 1]) ||
        !Integer(v[2], static_cast<long long>(k.offset)) ||
        !Integer(v[3], static_cast<long long>(k.length)) ||
        !Integer(v[4], k.duplicates ? 1 : 0))
      return false;
  }
  return true;
}

}  // namespace

bool DeclarationInBytes(sqlite3_file* file, const unsigned char* header) {
  unsigned size = Big16(header + 16);
  if (size == 1) size = 65536;
  unsigned usable = size - header[20];
  constexpr unsigned long kUtf8 = 1;
  // The payload fractions the format fixes, and UTF-8 text.
  unsigned long schema_format = Big32(header + 44);
  if (header[21] != 64 || header[22] != 32 || header[23] != 32 ||
      schema_format < 1 || schema_format > 4 ||
      Big32(header + 56) != kUtf8 || file == nullptr ||
      file->pMethods == nullptr || usable < 480)
    return false;
  // The page count the header gives is current, and is the file's size.
  sqlite3_int64 file_size = 0;
  if (Big32(header + 92) != Big32(header + 24) ||
      file->pMethods->xFileSize(file, &file_size) != SQLITE_OK ||
      static_cast<sqlite3_int64>(Big32(header + 28)) * size != file_size)
    return false;
  static unsigned char page[65536];
  unsigned record_root = 0, keys_root = 0;
  return ReadPage(file, 1, size, page) &&
         SchemaInBytes(LeafPage(page, usable, 100), Big32(header + 28),
                       &record_root, &keys_root) &&
         ReadPage(file, record_root, size, page) &&
         RecordLengthInBytes(LeafPage(page, usable, 0)) &&
         ReadPage(file, keys_root, size, page) &&
         KeysInBytes(LeafPage(page, usable, 0));
}

}  // namespace catalogue
