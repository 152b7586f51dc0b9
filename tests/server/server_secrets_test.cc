// A password in a catalogue URI, in every form a user may write it, is
// never shown: not by the programs, not by tunez-move, whatever way the
// connection fails, and not in tunez-move's command line. The server's TLS
// is used as the URI asks.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "both_kinds.h"
#include "built_programs.h"
#include "child_process.h"
#include "escaped.h"
#include "file_report.h"
#include "monotonic_clock.h"
#include "test_server.h"

namespace {

// What every form of the password below keeps, encoded or not.
constexpr char kPasswordPart[] = "3cret";

// How a URI holds the password; $U stands for the user.
struct Form {
  const char* name;
  const char* user_part;  // before the host
  const char* query;      // parameters of its own
  // The URI is refused as it stands, whatever it leads to: the library
  // cannot read it, or would read a part of the password as something else.
  bool refused;
};

const Form kForms[] = {
    {"Plain", "$U:s3cret-PW@", "", false},
    {"Encoded", "$U:%733cret%2FPW%40x@", "", false},
    {"Slash", "$U:s3cret/PW@", "", true},
    {"At", "$U:s3cret@PW@", "", true},
    {"QuestionHash", "$U:s3cret?#PW@", "", false},
    {"Query", "", "user=$U&password=s3cret-PW", false},
    {"QueryNameEncoded", "", "user=$U&pass%77ord=%733cret-PW", false},
    {"KeyPassword", "$U@", "sslpassword=s3cret-PW", false},
    {"NameInCapitals", "$U@", "PASSWORD=s3cret-PW", true},
};

std::string Replaced(std::string text, const std::string& from,
                     const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::string UriOf(const Form& form, const std::string& user,
                  const std::string& host, const std::string& query) {
  std::string uri = "postgresql://" + Replaced(form.user_part, "$U", user) +
                    host + "/postgres";
  std::string all = Replaced(form.query, "$U", user);
  if (!query.empty()) all += (all.empty() ? "" : "&") + query;
  return all.empty() ? uri : uri + "?" + all;
}

void ExpectNoPassword(const harness::ProcessResult& r) {
  EXPECT_EQ(std::string::npos, r.err.find(kPasswordPart)) << harness::Escaped(r.err);
  EXPECT_EQ(std::string::npos, r.out.find(kPasswordPart)) << harness::Escaped(r.out);
}

std::string PortOf(const std::string& uri) {
  std::string port = uri.substr(uri.rfind(':') + 1);
  return port.substr(0, port.find('/'));
}

// Ways a connection fails.
struct FailureCase {
  const char* name;
  const char* status;
};

class PasswordNowhere : public testing::TestWithParam<FailureCase> {};

TEST_P(PasswordNowhere, ByAnyProgram) {
  const std::string path = GetParam().name;
  TestCatalogue c(Kind::kFile);
  c.Make({});
  std::string host, query;
  std::unique_ptr<OwnServer> server;
  if (path == "RefusedLogin") {
    // A role whose password is another one.
    server = std::make_unique<OwnServer>(std::vector<std::string>{}, "",
                                         OwnServer::Serves::kTls);
    ASSERT_TRUE(server->started());
    ASSERT_EQ("", ServerExec(server->uri(),
                             "CREATE ROLE me LOGIN PASSWORD 'right'"));
    host = "127.0.0.1:" + std::to_string(server->port());
  } else if (path == "UnknownHost") {
    host = "no-such-host.invalid";
  } else if (path == "ClosedPort") {
    host = "127.0.0.1:1";
  } else if (path == "BadPort") {
    host = "127.0.0.1:abc";
  } else {  // TLS asked of a server without it
    host = "127.0.0.1:" + PortOf(SharedServerUri());
    query = "sslmode=require";
  }
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    std::string uri = UriOf(form, "me", host, query);
    const char* status = form.refused ? "30" : GetParam().status;
    for (const char* program :
         {"TINIT", "TUNEZ", "TUNEZCHG", "TUNEZDEL", "TLIST", "TLIST2"}) {
      SCOPED_TRACE(program);
      harness::ChildOptions options;
      options.file = harness::ProgramPath(program);
      options.argv = {program};
      options.dir = c.dir().path();
      options.env = {"TUNEZ_CATALOGUE=" + uri};
      harness::ProcessResult r = harness::RunChild(options, "", 20000);
      ExpectReport(r, status, program, true);
      ExpectNoPassword(r);
      // Refused as it stands, before any connection.
      if (form.refused) {
        EXPECT_NE(std::string::npos, ThirdLine(r.err).find("cannot be read"))
            << harness::Escaped(r.err);
      }
    }
    // tunez-move names the places it could not use, from the server and
    // to it.
    for (auto argv : {std::vector<std::string>{"tunez-move", uri, "to.dat"},
                      std::vector<std::string>{"tunez-move", c.place(), uri}}) {
      harness::ChildOptions move;
      move.file = harness::ProgramPath("tunez-move");
      move.argv = argv;
      move.dir = c.dir().path();
      harness::ProcessResult r = harness::RunChild(move, "", 20000);
      EXPECT_EQ(1, r.exit_code);
      EXPECT_NE(std::string::npos,
                r.err.find(std::string("file status ") + status))
          << harness::Escaped(r.err);
      ExpectNoPassword(r);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, PasswordNowhere,
    testing::Values(FailureCase{"RefusedLogin", "37"},
                    FailureCase{"UnknownHost", "30"},
                    FailureCase{"ClosedPort", "30"},
                    FailureCase{"BadPort", "30"},
                    FailureCase{"TlsRefused", "30"}),
    [](const auto& i) { return std::string(i.param.name); });

std::string CommandLine(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline",
                   std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// While tunez-move waits for a server, its command line, which every
// local user may read, holds no password: in either place, in any form.
TEST(PasswordNowhere, InTunezMovesCommandLine) {
  SilentServer silent;
  std::string host = "127.0.0.1:" + std::to_string(silent.port());
  const std::string waits = UriOf(kForms[0], "me", host, "");
  TestCatalogue c(Kind::kFile);
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    std::string uri = UriOf(form, "me", host, "");
    std::vector<std::vector<std::string>> runs = {{"tunez-move", waits, uri}};
    if (!form.refused) runs.push_back({"tunez-move", uri, waits});
    for (const auto& argv : runs) {
      harness::ChildOptions move;
      move.file = harness::ProgramPath("tunez-move");
      move.argv = argv;
      move.dir = c.dir().path();
      harness::ChildProcess p;
      ASSERT_TRUE(p.Start(move));
      // It connects only after it has read its arguments.
      ASSERT_TRUE(silent.Connected(10000));
      std::string line = CommandLine(p.pid());
      EXPECT_EQ(std::string::npos, line.find(kPasswordPart))
          << harness::Escaped(line);
      // What ps shows still names the places.
      EXPECT_EQ(0u, line.find(std::string("tunez-move\0postgresql://", 24)))
          << harness::Escaped(line);
      EXPECT_NE(std::string::npos, line.find("***")) << harness::Escaped(line);
      p.Kill(SIGKILL);
      p.Wait(5000);
    }
  }
}

// TLS as a site runs it: the server's certificate from the site's own CA,
// named in the URI. A certificate the URI's CA did not sign, or one for
// another host name, is refused at once, with the library's reason on the
// report's third line; TLS asked of a server without it too.
TEST(ServerTls, AsTheUriAsks) {
  OwnServer tls({}, "", OwnServer::Serves::kTls);
  ASSERT_TRUE(tls.started());
  struct Case {
    const char* name;
    std::string host;   // the host name the certificate is checked against
    std::string query;  // what the URI asks of TLS
    const char* reason;  // "": the catalogue is used
  };
  const std::string port = std::to_string(tls.port());
  const std::string ca = "sslrootcert=" + tls.TlsFile("ca.crt");
  const Case cases[] = {
      {"VerifyFull", "catalogue.test", "sslmode=verify-full&" + ca, ""},
      {"RequireOnly", "catalogue.test", "sslmode=require", ""},
      {"AnotherCa", "catalogue.test",
       "sslmode=verify-full&sslrootcert=" + tls.TlsFile("other-ca.crt"),
       "certificate verify failed"},
      {"AnotherHostName", "other.test", "sslmode=verify-full&" + ca,
       "server certificate for \"catalogue.test\" does not match host name "
       "\"other.test\""},
      {"ServerWithoutTls", "", "sslmode=require",
       "server does not support SSL, but SSL was required"},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    bool plain = t.host.empty();
    TestCatalogue c(Kind::kServer, plain ? SharedServerUri() : tls.uri());
    std::string uri = plain ? c.server_uri() + "?" + t.query
                            : "postgresql://postgres@" + t.host + ":" + port +
                                  "/postgres?hostaddr=127.0.0.1&" + t.query;
    uri += "&options=-csearch_path%3D" + c.schema();
    auto run = [&](const char* program, const char* input) {
      harness::ChildOptions options;
      options.file = harness::ProgramPath(program);
      options.argv = {program};
      options.dir = c.dir().path();
      options.env = {"TUNEZ_CATALOGUE=" + uri};
      return harness::RunChild(options, input, 20000);
    };
    long long start = harness::NowMs();
    harness::ProcessResult r = run("TINIT", "");
    if (t.reason[0] != '\0') {
      EXPECT_LE(harness::NowMs() - start, 2000);
      ExpectReport(r, "30", "TINIT", true);
      EXPECT_NE(std::string::npos, ThirdLine(r.err).find(t.reason))
          << harness::Escaped(r.err);
      EXPECT_EQ(std::vector<std::string>{"<no listem>"}, c.Items());
      continue;
    }
    EXPECT_EQ(0, r.exit_code) << harness::Escaped(r.err);
    r = run("TUNEZ", "abba\rcd\rabba\rn\r");
    EXPECT_EQ(0, r.exit_code) << harness::Escaped(r.err);
    EXPECT_EQ((std::vector<std::string>{"00000|<0>|<0>|<0>", "00001|ABBA|CD|ABBA"}),
              c.Items());
  }
}

// The ways a password reaches the server without being refused: written
// in the URI with its '/' and '@' encoded, in ~/.pgpass, in PGPASSWORD.
TEST(PasswordNowhere, TheWaysThatLogIn) {
  OwnServer server({}, "", OwnServer::Serves::kTls);
  ASSERT_TRUE(server.started());
  ASSERT_EQ("", ServerExec(server.uri(),
                           "CREATE ROLE me LOGIN PASSWORD 's3cret/PW@x'; "
                           "GRANT CREATE ON DATABASE postgres TO me"));
  TempDir home;
  const std::string host = "127.0.0.1:" + std::to_string(server.port());
  {
    std::ofstream pgpass(home.File(".pgpass"));
    pgpass << "127.0.0.1:" << server.port() << ":postgres:me:s3cret/PW@x\n";
  }
  chmod(home.File(".pgpass").c_str(), 0600);
  struct Way {
    const char* name;
    std::string uri;
    std::vector<std::string> env;
  };
  const std::string bare = "postgresql://me@" + host + "/postgres";
  const Way ways[] = {
      {"Encoded", "postgresql://me:s3cret%2FPW%40x@" + host + "/postgres", {}},
      {"PasswordFile", bare, {"HOME=" + home.path()}},
      {"Environment", bare, {"PGPASSWORD=s3cret/PW@x"}},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    std::string schema = std::string("w_") + way.name;
    ASSERT_EQ("", ServerExec(server.uri(), "CREATE SCHEMA " + schema +
                                               " AUTHORIZATION me"));
    harness::ChildOptions options;
    options.file = harness::ProgramPath("TINIT");
    options.argv = {"TINIT"};
    options.dir = home.path();
    options.env = way.env;
    options.env.push_back("TUNEZ_CATALOGUE=" + way.uri +
                          "?options=-csearch_path%3D" + schema);
    harness::ProcessResult r = harness::RunChild(options, "", 20000);
    EXPECT_EQ(0, r.exit_code) << harness::Escaped(r.err);
  }
}

}  // namespace
