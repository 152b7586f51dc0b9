// The programs through a connection pooler, in session mode and in
// transaction mode (where one server connection is lent to client after
// client), exactly as directly: adding, listing, changing and deleting, two
// programs one after another and two at once. The schema is named by the
// role's own search path, since a pooler refuses the options parameter.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "both_kinds.h"
#include "escaped.h"
#include "pooler.h"
#include "schema_role.h"
#include "site_programs.h"

namespace {

enum class Route { kDirect, kSession, kTransaction };

// A catalogue on the shared server as a shop's site reaches it: as a role
// whose search path names the schema, directly or through a pooler.
class Site {
 public:
  explicit Site(Route route) : catalogue_(Kind::kServer), role_(catalogue_) {
    if (route == Route::kDirect) return;
    const std::string& base = catalogue_.server_uri();
    int port = std::stoi(base.substr(base.rfind(':') + 1));
    pooler_ = std::make_unique<Pooler>(
        route == Route::kSession ? PoolMode::kSession : PoolMode::kTransaction,
        port, std::vector<std::string>{role_.name()});
    EXPECT_TRUE(pooler_->started());
  }

  const TestCatalogue& catalogue() const { return catalogue_; }
  std::string uri() const {
    return pooler_ ? pooler_->Uri(role_.name()) : role_.Uri();
  }
  harness::ChildOptions Program(const char* program) const {
    return ProgramOn(catalogue_, program, uri());
  }
  // Runs `program` to its end; true when it ended well.
  bool Run(const char* program, const std::string& input) const {
    harness::ProcessResult r = harness::RunChild(Program(program), input, 20000);
    EXPECT_EQ(0, r.exit_code) << program << ": " << harness::Escaped(r.err);
    EXPECT_EQ("", r.err) << program;
    return r.exit_code == 0;
  }

 private:
  TestCatalogue catalogue_;
  SchemaRole role_;
  std::unique_ptr<Pooler> pooler_;
};

struct PooledCase {
  const char* name;
  void (*run)(const Site& site);
};

// TINIT through the route, then a listing of what was placed.
void MadeAndListed(const Site& site) {
  ASSERT_TRUE(site.Run("TINIT", ""));
  site.catalogue().Place({"00001", "BAD", "LP", "ONE"});
  site.catalogue().Place({"00002", "THRILLER", "CD", "TWO"});
  for (const char* program : {"TLIST", "TLIST2"}) {
    SCOPED_TRACE(program);
    harness::ProcessResult r = harness::RunChild(site.Program(program), "\r\r", 20000);
    EXPECT_EQ(0, r.exit_code) << harness::Escaped(r.err);
    EXPECT_NE(std::string::npos, r.out.find("BAD ")) << harness::Escaped(r.out);
    EXPECT_NE(std::string::npos, r.out.find("THRILLER ")) << harness::Escaped(r.out);
    EXPECT_NE(std::string::npos, r.out.find("RECORD COUNT: 00002"));
  }
}

// Every program once, one after another: each finds what the one before
// left, whatever server connection it is lent.
void AddChangeDeleteInTurn(const Site& site) {
  ASSERT_TRUE(site.Run("TINIT", ""));
  ASSERT_TRUE(site.Run("TUNEZ", "bad\rlp\rone\rn\r"));
  ASSERT_TRUE(site.Run("TUNEZ", "thriller\rcd\rtwo\ry\rabba gold\rcd\rthree\rn\r"));
  ASSERT_TRUE(site.Run("TUNEZCHG", "BAD\ry\r3\rFOUR\r0\r"));
  ASSERT_TRUE(site.Run("TUNEZDEL", "THRILLER\ry\r"));
  EXPECT_EQ((std::vector<std::string>{kSeed, "00001|BAD|LP|FOUR",
                                      "00003|ABBA GOLD|CD|THREE"}),
            site.catalogue().Items());
}

// Two programs at once: one sits at its prompt while the other adds,
// changes and lists; then the first adds too.
void TwoAtOnce(const Site& site) {
  ASSERT_TRUE(site.Run("TINIT", ""));
  site.catalogue().Place({"00001", "BAD", "LP", "ONE"});
  harness::ChildProcess first;
  ASSERT_TRUE(first.Start(site.Program("TUNEZ")));
  ASSERT_TRUE(WaitForOutput(first, kAskTitle, 1));
  ASSERT_TRUE(site.Run("TUNEZ", "thriller\rcd\rtwo\rn\r"));
  ASSERT_TRUE(site.Run("TUNEZCHG", "BAD\ry\r3\rFOUR\r0\r"));
  ASSERT_TRUE(site.Run("TLIST", "\r\r"));
  first.QueueInput("abba gold\rcd\rthree\rn\r");
  const harness::ProcessResult& r = first.Wait(20000);
  EXPECT_EQ(0, r.exit_code) << harness::Escaped(r.err);
  EXPECT_EQ((std::vector<std::string>{kSeed, "00001|BAD|LP|FOUR",
                                      "00002|THRILLER|CD|TWO",
                                      "00003|ABBA GOLD|CD|THREE"}),
            site.catalogue().Items());
}

std::string RouteName(
    const testing::TestParamInfo<std::tuple<PooledCase, Route>>& info) {
  static const char* const kRoutes[] = {"Direct", "Session", "Transaction"};
  return std::string(std::get<0>(info.param).name) + "_" +
         kRoutes[static_cast<int>(std::get<1>(info.param))];
}

class Pooled : public testing::TestWithParam<std::tuple<PooledCase, Route>> {};

TEST_P(Pooled, AsDirectly) {
  Site site(std::get<1>(GetParam()));
  std::get<0>(GetParam()).run(site);
}

INSTANTIATE_TEST_SUITE_P(
    Sites, Pooled,
    testing::Combine(
        testing::Values(
            PooledCase{"MadeAndListed", MadeAndListed},
            PooledCase{"AddChangeDeleteInTurn", AddChangeDeleteInTurn},
            PooledCase{"TwoAtOnce", TwoAtOnce}),
        testing::Values(Route::kDirect, Route::kSession, Route::kTransaction)),
    RouteName);

}  // namespace
