// The declaration read as bytes is hostile input: every single byte of the
// pages it reads (the header and schema page, the two declaration tables'
// pages), changed one at a time, must never make the bytes pass for a
// catalogue that the engine, reading the same bytes, does not find to be
// one; and the unchanged catalogue passes.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <vector>

#include "file/file_declaration_bytes.h"
#include "file/file_first_look.h"
#include "file/file_schema.h"
#include "file/file_statement.h"

namespace catalogue {
namespace {

// A catalogue made by the engine in memory, as a new file's bytes.
std::vector<unsigned char> CatalogueImage() {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  EXPECT_EQ(SQLITE_OK, RunSql(db, "BEGIN"));
  EXPECT_EQ(SQLITE_OK, CreateCatalogue(db));
  EXPECT_EQ(SQLITE_OK, RunSql(db, "COMMIT"));
  sqlite3_int64 size = 0;
  unsigned char* bytes = sqlite3_serialize(db, "main", &size, 0);
  std::vector<unsigned char> image(bytes, bytes + size);
  sqlite3_free(bytes);
  sqlite3_close(db);
  return image;
}

// What the bytes and the engine find in `image`.
struct Verdicts {
  bool bytes = false, engine = false;
};

Verdicts Judge(const std::vector<unsigned char>& image) {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(image.size()));
  std::memcpy(copy, image.data(), image.size());
  Verdicts v;
  if (sqlite3_deserialize(db, "main", copy, image.size(), image.size(),
                          SQLITE_DESERIALIZE_FREEONCLOSE |
                              SQLITE_DESERIALIZE_READONLY) == SQLITE_OK) {
    bool logged = false;
    v.bytes = CatalogueHeader(image.data(), &logged) &&
              DeclarationInBytes(EngineFile(db), image.data());
    int rc = SQLITE_OK;
    v.engine = CheckCatalogue(db, &rc) == SchemaCheck::kCatalogue;
  }
  sqlite3_close(db);
  return v;
}

TEST(DeclarationBytes, ACatalogueIsOne) {
  Verdicts v = Judge(CatalogueImage());
  EXPECT_TRUE(v.bytes);
  EXPECT_TRUE(v.engine);
}

TEST(DeclarationBytes, NoChangedByteMakesOneTheEngineRefuses) {
  const std::vector<unsigned char> image = CatalogueImage();
  int passed = 0, refused = 0;
  constexpr std::size_t kPagesRead = 3 * 4096;
  ASSERT_GE(image.size(), kPagesRead);
  for (std::size_t at = 0; at < kPagesRead; ++at) {
    for (unsigned char flip : {0x01, 0xFF}) {
      std::vector<unsigned char> changed = image;
      changed[at] ^= flip;
      Verdicts v = Judge(changed);
      if (v.bytes) ++passed; else ++refused;
      ASSERT_FALSE(v.bytes && !v.engine)
          << "byte " << at << " changed by " << static_cast<int>(flip);
    }
  }
  EXPECT_GT(refused, 0);
  EXPECT_GT(passed, 0);  // bytes the declaration does not read
}

}  // namespace
}  // namespace catalogue
