// The two kinds of catalogue the dialogue tests run on: a file in the
// test's directory, and a catalogue on the test server in a schema of the
// test's own. The kind is a parameter of the tables of cases.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "catalogue_rows.h"
#include "run_program.h"
#include "temp_dir.h"

enum class Kind { kFile, kServer };

inline auto BothKinds() { return testing::Values(Kind::kFile, Kind::kServer); }

// A case's name and its kind: "OneItem_File", "OneItem_Server".
struct KindedName {
  template <typename Param>
  std::string operator()(const testing::TestParamInfo<Param>& info) const {
    return std::string(std::get<0>(info.param).name) +
           (std::get<1>(info.param) == Kind::kFile ? "_File" : "_Server");
  }
};

// One test's catalogue of `kind`, with the directory the programs run in.
// On a server it is a fresh schema, dropped at the end; SQL run on it
// (Exec) sees a type named blob that is bytea, so CAST('x' AS BLOB) means
// the same bytes on both kinds.
class TestCatalogue {
 public:
  explicit TestCatalogue(Kind kind);
  // On the server at `server_uri` (one of a test's own), in a new schema.
  TestCatalogue(Kind kind, const std::string& server_uri);
  ~TestCatalogue();
  TestCatalogue(const TestCatalogue&) = delete;
  TestCatalogue& operator=(const TestCatalogue&) = delete;

  Kind kind() const { return kind_; }
  const TempDir& dir() const { return dir_; }
  // The place a KeyedFile of the tests opens: the file's path or the URI.
  std::string place() const;
  const std::string& schema() const { return schema_; }
  // The server's URI without the schema.
  const std::string& server_uri() const { return base_; }

  // Runs `program` in the directory, on this catalogue.
  harness::ProcessResult Run(const char* program, const std::string& input,
                int timeout_ms = 20000) const;
  // TINIT, then each item placed.
  void Make(const std::vector<PlacedItem>& items) const;
  void Place(const PlacedItem& item) const;
  // As Items() of catalogue_rows.h.
  std::vector<std::string> Items() const;
  void Exec(const char* sql) const;
  // "ok", or what is wrong with the catalogue.
  std::string Integrity() const;
  // Everything the catalogue holds, to compare before and after.
  std::string Snapshot() const;

 private:
  Kind kind_;
  TempDir dir_;
  std::string base_;
  std::string schema_;
  std::string uri_;
};

// Runs `sql` on the server at `uri` (test set-up only): "" or the error.
std::string ServerExec(const std::string& uri, const std::string& sql);
// The rows of `sql` on the server at `uri`, each row's columns as text
// joined by '|'; bytea columns as they come (hex).
std::vector<std::string> ServerRows(const std::string& uri,
                                    const std::string& sql);
