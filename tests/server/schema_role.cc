#include "schema_role.h"

#include <gtest/gtest.h>

SchemaRole::SchemaRole(const TestCatalogue& catalogue)
    : base_(catalogue.server_uri()), name_(catalogue.schema() + "_role") {
  const std::string& s = catalogue.schema();
  std::string error = ServerExec(
      base_, "CREATE ROLE " + name_ + " LOGIN; GRANT ALL ON SCHEMA " + s +
                 " TO " + name_ + "; GRANT ALL ON ALL TABLES IN SCHEMA " + s +
                 " TO " + name_ + "; ALTER DEFAULT PRIVILEGES IN SCHEMA " + s +
                 " GRANT ALL ON TABLES TO " + name_ + "; ALTER ROLE " + name_ +
                 " SET search_path = " + s);
  if (!error.empty()) ADD_FAILURE() << "role not made: " << error;
}

SchemaRole::~SchemaRole() {
  ServerExec(base_, "DROP OWNED BY " + name_ + "; DROP ROLE " + name_);
}

std::string SchemaRole::Uri() const {
  std::string uri = base_;
  std::size_t at = uri.find("postgres@");
  if (at != std::string::npos) uri.replace(at, 8, name_);
  return uri;
}
