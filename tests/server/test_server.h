// The PostgreSQL servers of the tests (pg_test_server.sh): the one that
// ctest starts for a whole run (its directory in CATALOGUE_TEST_SERVER),
// and servers of a test's own, for the faults that stop or fill one.
#pragma once

#include <string>
#include <vector>

// The shared server's catalogue URI, without a schema; fails the test (and
// returns "") when ctest did not start it.
std::string SharedServerUri();

// A server of its own for one test, removed with everything in it.
class OwnServer {
 public:
  // kTls: TLS with a certificate for catalogue.test from a CA of the
  // test's own (TlsFile("ca.crt"); "other-ca.crt" is another CA's), and
  // every role but postgres asked for its password on 127.0.0.1.
  enum class Serves { kPlain, kTls };
  // `settings`: server settings "name=value" (and trust=CIDR, see
  // pg_test_server.sh); `data_dir`: where the cluster lives (a small tmpfs
  // for a full disk), else a new directory.
  explicit OwnServer(std::vector<std::string> settings = {},
                     const std::string& dir = "",
                     Serves serves = Serves::kPlain);
  // A streaming standby of `primary`, named "standby" to it: with
  // synchronous_standby_names = 'standby' there, its commits wait for it.
  struct StandbyOf {
    const OwnServer& primary;
  };
  explicit OwnServer(StandbyOf of, std::vector<std::string> settings = {});
  ~OwnServer();
  OwnServer(const OwnServer&) = delete;
  OwnServer& operator=(const OwnServer&) = delete;

  bool started() const { return started_; }
  const std::string& uri() const { return uri_; }
  const std::string& dir() const { return dir_; }
  int port() const { return port_; }
  std::string TlsFile(const char* name) const { return dir_ + "/tls/" + name; }
  // Stopped as by a crash (pg_ctl stop -m immediate), and started again.
  bool Crash();
  bool Restart();
  // A standby made primary (pg_ctl promote, waiting until it is).
  bool Promote();

 private:
  void Start(std::vector<std::string> args);

  std::string dir_;
  std::string uri_;
  int port_ = 0;
  bool started_ = false;
};

// A port on 127.0.0.1 where a connection is taken and then nothing is ever
// said.
class SilentServer {
 public:
  SilentServer();
  ~SilentServer();
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  int port() const { return port_; }
  std::string Uri(const std::string& query = "") const {
    return "postgresql://me@127.0.0.1:" + std::to_string(port_) + "/db" + query;
  }
  // Whether a connection came within `ms`; it is taken, and kept silent.
  bool Connected(int ms);

 private:
  int fd_ = -1;
  std::vector<int> taken_;
  int port_ = 0;
};

// Runs the test server script: true on success.
bool ServerScript(const std::string& action, const std::string& dir,
                  const std::vector<std::string>& settings = {});
// Runs `script`, one of this folder's pg_test_*.sh, with `args`: true on
// success.
bool RunTestScript(const char* script, const std::vector<std::string>& args);

// A new directory under /tmp that a server's own user can reach: its path,
// or "".
std::string NewReachableDir(const char* prefix);
