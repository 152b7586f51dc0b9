// A login role whose own search path names a test catalogue's schema: how
// a schema is named where the URI cannot carry options (a pooler refuses
// the options startup parameter). It may do everything in that schema.
#pragma once

#include <string>

#include "both_kinds.h"

class SchemaRole {
 public:
  explicit SchemaRole(const TestCatalogue& catalogue);
  ~SchemaRole();  // what it owns is dropped, then the role
  SchemaRole(const SchemaRole&) = delete;
  SchemaRole& operator=(const SchemaRole&) = delete;

  const std::string& name() const { return name_; }
  // The catalogue's server, logged in as the role, without options.
  std::string Uri() const;

 private:
  std::string base_;
  std::string name_;
};
