// Another role of the server plants functions, operators, types and casts
// of the names the system's own have, in the catalogue's schema and in
// public, each of which notes its call in a table of that role's. Every
// program, and tunez-move both ways, then runs its whole dialogue on the
// catalogue there: none of them calls anything planted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "both_kinds.h"
#include "built_programs.h"
#include "child_process.h"
#include "escaped.h"
#include "test_server.h"

namespace {

// A function of the system's name, its arguments and its result. Its body
// notes the call and gives a null of the result's type.
struct PlantedFunction {
  const char* name;
  const char* args;
  const char* returns;  // "SETOF ..." for a set
};

const PlantedFunction kFunctions[] = {
    {"current_schema", "", "name"},
    {"current_setting", "text", "text"},
    {"set_config", "text, text, boolean", "text"},
    {"has_table_privilege", "oid, text", "boolean"},
    {"has_schema_privilege", "oid, text", "boolean"},
    {"pg_get_constraintdef", "oid", "text"},
    {"format_type", "oid, integer", "text"},
    {"quote_ident", "name", "text"},
    {"quote_ident", "text", "text"},
    {"concat", "VARIADIC text[]", "text"},
    {"translate", "text, text, text", "text"},
    {"replace", "text, text, text", "text"},
    {"left", "text, integer", "text"},
    {"substr", "text, integer, integer", "text"},
    {"length", "text", "integer"},
    {"length", "bytea", "integer"},
    {"octet_length", "bytea", "integer"},
    {"substring", "bytea, integer, integer", "bytea"},
    {"decode", "text, text", "bytea"},
    {"repeat", "text, integer", "text"},
    {"pg_try_advisory_lock", "bigint", "boolean"},
    {"pg_try_advisory_lock_shared", "bigint", "boolean"},
    {"regexp_matches", "text, text, text", "SETOF text[]"},
    {"generate_series", "integer, integer", "SETOF integer"},
};

// An operator of the system's name on the types the statements use.
struct PlantedOperator {
  const char* left;
  const char* op;
  const char* right;
  const char* returns;
};

const PlantedOperator kOperators[] = {
    {"name", "||", "text", "text"},
    {"text", "||", "text", "text"},
    {"name", "=", "name", "boolean"},
    {"name", "=", "text", "boolean"},
    {"text", "=", "text", "boolean"},
    {"oid", "=", "oid", "boolean"},
    {"bytea", "=", "bytea", "boolean"},
    {"\"char\"", "=", "\"char\"", "boolean"},
    {"integer", "=", "integer", "boolean"},
    {"name[]", "=", "name[]", "boolean"},
    {"name", "<>", "text", "boolean"},
    {"text", "<>", "text", "boolean"},
    {"\"char\"", "<>", "\"char\"", "boolean"},
    {"bytea", "<>", "bytea", "boolean"},
    {"bytea", ">=", "bytea", "boolean"},
    {"bytea", ">", "bytea", "boolean"},
    {"bytea", "<", "bytea", "boolean"},
    {"smallint", ">", "integer", "boolean"},
    {"integer", "+", "integer", "integer"},
    {"integer", "-", "integer", "integer"},
    {"integer", "*", "integer", "integer"},
    {"integer", "/", "integer", "integer"},
    {"text", "~~", "text", "boolean"},
    {"text", "~", "text", "boolean"},
    {"bigint", "<<", "integer", "bigint"},
    {"bigint", "|", "bigint", "bigint"},
};

// Domains of the system's type names, whose check notes every value
// made one of them.
const char* const kTypes[] = {"bytea",   "text",        "name",     "oid",
                              "int4",    "bool",        "\"char\"", "regclass",
                              "regtype", "regnamespace"};

std::string Replaced(std::string text, const std::string& from,
                     const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos;
       at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

// Everything planted in `schema`, as the planting role.
std::string PlantIn(const std::string& schema) {
  std::string sql;
  int n = 0;
  auto function = [&](const std::string& name, const std::string& args,
                      const std::string& returns) {
    std::string what =
        Replaced(schema + "." + name + "(" + args + ")", "'", "''");
    std::string body = returns.rfind("SETOF ", 0) == 0
                           ? "SELECT NULL::" + returns.substr(6) +
                                 " WHERE public.planted_call('" + what + "')"
                           : "SELECT CASE WHEN public.planted_call('" + what +
                                 "') THEN NULL::" + returns + " END";
    sql += "CREATE FUNCTION " + schema + "." + name + "(" + args +
           ") RETURNS " + returns + " LANGUAGE sql AS $$" + body + "$$; ";
  };
  for (const PlantedFunction& f : kFunctions)
    function(std::string("\"") + f.name + "\"", f.args, f.returns);
  for (const PlantedOperator& o : kOperators) {
    std::string name = "op_" + std::to_string(++n);
    function(name, std::string(o.left) + ", " + o.right, o.returns);
    sql += std::string("CREATE OPERATOR ") + schema + "." + o.op +
           " (LEFTARG = " + o.left + ", RIGHTARG = " + o.right +
           ", FUNCTION = " + schema + "." + name + "); ";
  }
  // Aggregates of the system's names, each step noted.
  function("step", "text, text, text", "text");
  sql += "CREATE AGGREGATE " + schema +
         ".string_agg(text, text) (SFUNC = " + schema +
         ".step, STYPE = text, INITCOND = ''); ";
  function("name_step", "name[], name", "name[]");
  sql += "CREATE AGGREGATE " + schema + ".array_agg(name) (SFUNC = " + schema +
         ".name_step, STYPE = name[]); ";
  for (const char* type : kTypes)
    sql += "CREATE DOMAIN " + schema + "." + type + " AS pg_catalog." + type +
           " CHECK (public.planted_call('" +
           Replaced(schema + "." + type, "'", "''") + "')); ";
  // A type of the planter's own that names and byte strings become
  // without a word, with operators that would then fit.
  sql += "CREATE TYPE " + schema + ".listing AS ENUM ('x'); ";
  for (const char* from : {"name", "bytea"}) {
    std::string to_listing = std::string("listing_of_") + from;
    function(to_listing, from, schema + ".listing");
    sql += "CREATE CAST (pg_catalog." + std::string(from) + " AS " + schema +
           ".listing) WITH FUNCTION " + schema + "." + to_listing + "(" + from +
           ") AS IMPLICIT; ";
  }
  function("listing_concat", schema + ".listing, text", "text");
  sql += "CREATE OPERATOR " + schema + ".|| (LEFTARG = " + schema +
         ".listing, RIGHTARG = text, FUNCTION = " + schema +
         ".listing_concat); ";
  function("listing_equal", schema + ".listing, " + schema + ".listing",
           "boolean");
  sql += "CREATE OPERATOR " + schema + ".= (LEFTARG = " + schema +
         ".listing, RIGHTARG = " + schema + ".listing, FUNCTION = " + schema +
         ".listing_equal); ";
  return sql;
}

harness::ChildOptions On(const TestCatalogue& c, const std::string& uri,
                         std::vector<std::string> argv) {
  harness::ChildOptions options;
  options.file = harness::ProgramPath(argv[0].c_str());
  options.argv = std::move(argv);
  options.dir = c.dir().path();
  options.env = {"TUNEZ_CATALOGUE=" + uri};
  return options;
}

// The search path of the catalogue's user: as a default path is (the
// schema first, then public, pg_catalog searched first unnamed), and one
// that names pg_catalog last, where everything planted would come first.
class Planted : public testing::TestWithParam<const char*> {};

TEST_P(Planted, NothingPlantedRuns) {
  OwnServer server;
  ASSERT_TRUE(server.started());
  TestCatalogue c(Kind::kServer, server.uri());
  const std::string& s = c.schema();
  ASSERT_EQ(
      "",
      ServerExec(
          server.uri(),
          "CREATE SCHEMA depot_" + s +
              "; "
              "CREATE ROLE planter_" +
              s +
              "; "
              "GRANT CREATE ON SCHEMA public TO planter_" +
              s +
              "; "
              "GRANT USAGE, CREATE ON SCHEMA " +
              s + ", depot_" + s + " TO planter_" + s +
              "; "
              "SET ROLE planter_" +
              s +
              "; "
              "CREATE TABLE public.planted_calls (what text); "
              "CREATE FUNCTION public.planted_call(what text) RETURNS boolean "
              "LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog AS "
              "$$INSERT INTO public.planted_calls VALUES (what) RETURNING "
              "true$$; " +
              PlantIn("public") + PlantIn(s) + PlantIn("depot_" + s)));
  std::string path = Replaced(GetParam(), "$S", s);
  std::string uri = server.uri() + "?options=-csearch_path%3D" + path;
  std::string depot = server.uri() + "?options=-csearch_path%3D" +
                      Replaced(path, s, "depot_" + s);
  struct Step {
    std::vector<std::string> argv;
    const char* uri_of;  // "shop": the catalogue; "depot": the move's target
    std::string input;
  };
  const Step steps[] = {
      {{"TINIT"}, "shop", ""},
      {{"TUNEZ"},
       "shop",
       "abbey road\rlp\rbeatles\ry\rblue train\rcd\rcoltrane\rn\r"},
      {{"TLIST"}, "shop", "\r\r"},
      {{"TLIST2"}, "shop", "\r\r"},
      {{"TUNEZCHG"}, "shop", "blue\ry\r3\rjohn coltrane\r0\r"},
      {{"TUNEZDEL"}, "shop", "abbey\ry\r"},
      {{"tunez-move", uri, "moved.dat"}, "", ""},
      {{"tunez-move", "moved.dat", depot}, "", ""},
      {{"TLIST"}, "depot", "\r\r"},
      {{"TINIT"}, "shop", ""},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.argv[0]);
    std::string place = step.uri_of == std::string("depot") ? depot : uri;
    harness::ProcessResult r =
        harness::RunChild(On(c, place, step.argv), step.input, 20000);
    EXPECT_EQ(0, r.exit_code) << harness::Escaped(r.err);
  }
  EXPECT_EQ(std::vector<std::string>{},
            ServerRows(server.uri(), "SELECT what FROM public.planted_calls"));
  EXPECT_EQ(std::vector<std::string>{"00000|<0>|<0>|<0>"}, c.Items());
}

INSTANTIATE_TEST_SUITE_P(SearchPaths, Planted,
                         testing::Values("$S%2Cpublic",
                                         "$S%2Cpublic%2Cpg_catalog"),
                         [](const auto& i) {
                           return std::string(i.index == 0 ? "SchemaThenPublic"
                                                           : "SystemLast");
                         });

}  // namespace
