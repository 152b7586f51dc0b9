// The set-up helpers that write a catalogue with SQLite: a write the engine
// refuses fails the test that asked for it, with the engine's reason.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "catalogue_rows.h"
#include "temp_dir.h"

namespace {

TEST(CatalogueRows, RefusedWritesFailTheTest) {
  TempDir dir;
  MakeCatalogue(dir, {{"00001", "ONE", "CD", "A"}});
  EXPECT_NONFATAL_FAILURE(PlaceItem(dir.File(), "00001", "AGAIN", "CD", "B"),
                          "UNIQUE constraint failed");
  EXPECT_NONFATAL_FAILURE(PlaceItem(dir.File("none.dat"), "00002", "T", "CD", "A"),
                          "unable to open database file");
  EXPECT_NONFATAL_FAILURE(ExecSql(dir.File(), "DELETE FROM notes"),
                          "no such table: notes");
  EXPECT_EQ(2u, Items(dir.File()).size()) << "the seed and item 00001 only";
}

}  // namespace
