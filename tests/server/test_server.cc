/*
 * Runs the shell scripts that start, stop and change PostgreSQL servers, and reads the address
 * they leave in the server's directory. RunTestScript waits for its script to end, so the uri and
 * port files can be read straight after it. An OwnServer brings its server up in the constructor
 * and stops it in the destructor. SilentServer needs no script: it is a listening socket in the
 * test process itself.
 */
#include "test_server.h"

#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#ifndef TEST_SCRIPT_DIR
#error "TEST_SCRIPT_DIR must name tests/server"
#endif

namespace {

// A missing or empty file gives "", which SharedServerUri reports as a failure and Start turns
// into port 0.
std::string FirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace

bool ServerScript(const std::string& action, const std::string& dir,
                  const std::vector<std::string>& settings) {
  std::vector<std::string> args = {action, dir};
  args.insert(args.end(), settings.begin(), settings.end());
  return RunTestScript("pg_test_server.sh", args);
}

bool RunTestScript(const char* script, const std::vector<std::string>& script_args) {
  std::vector<std::string> args = {"bash", std::string(TEST_SCRIPT_DIR "/") + script};
  args.insert(args.end(), script_args.begin(), script_args.end());
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp("bash", argv.data());
    // Reached only when bash could not be run; _exit skips the exit handlers and buffered output
    // inherited from the test process, and 127 makes the parent return false.
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string SharedServerUri() {
  const char* dir = std::getenv("CATALOGUE_TEST_SERVER");
  if (dir == nullptr || dir[0] == '\0') {
    ADD_FAILURE() << "no test server: ctest starts it (pg_server_start); by "
                     "hand, run tests/server/pg_test_server.sh start DIR and "
                     "set CATALOGUE_TEST_SERVER=DIR";
    return "";
  }
  std::string uri = FirstLine(std::string(dir) + "/uri");
  if (uri.empty()) ADD_FAILURE() << "the test server in " << dir << " is not up";
  return uri;
}

std::string NewReachableDir(const char* prefix) {
  std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
  // mkdtemp writes the name over the X's in place, so `made` points into `pattern` until the
  // return copies it.
  const char* made = mkdtemp(pattern.data());
  // The server runs as its own user: it must reach its directory.
  if (made != nullptr) chmod(made, 0755);
  return made != nullptr ? made : "";
}

OwnServer::OwnServer(std::vector<std::string> settings, const std::string& dir,
                     Serves serves)
    : dir_(dir.empty() ? NewReachableDir("catalogue-server") : dir) {
  settings.insert(settings.begin(), serves == Serves::kTls ? "start-tls" : "start");
  Start(std::move(settings));
}

OwnServer::OwnServer(StandbyOf of, std::vector<std::string> settings)
    : dir_(NewReachableDir("catalogue-server")) {
  settings.insert(settings.begin(), {"standby", of.primary.dir()});
  Start(std::move(settings));
}

void OwnServer::Start(std::vector<std::string> args) {
  if (!dir_.empty()) dir_ += "/server";
  // The action must already be first: {"standby", primary} becomes {"standby", dir_, primary}.
  args.insert(args.begin() + 1, dir_);
  started_ = !dir_.empty() && RunTestScript("pg_test_server.sh", args);
  uri_ = FirstLine(dir_ + "/uri");
  port_ = std::atoi(FirstLine(dir_ + "/port").c_str());
}

OwnServer::~OwnServer() {
  ServerScript("stop", dir_);
  std::string parent = dir_.substr(0, dir_.rfind('/'));
  // Only a parent with the prefix the constructors use is removed, and rmdir takes it only when
  // empty.
  if (parent.rfind("/tmp/catalogue-server-", 0) == 0) rmdir(parent.c_str());
}

bool OwnServer::Crash() { return ServerScript("crash", dir_); }
bool OwnServer::Restart() { return ServerScript("restart", dir_); }
bool OwnServer::Promote() { return ServerScript("promote", dir_); }

SilentServer::SilentServer() {
  fd_ = socket(AF_INET, SOCK_STREAM, 0);
  // sin_port stays 0, so the kernel picks a free port, which getsockname reads back.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
  // The kernel completes connections within this backlog by itself, so a client can connect before
  // Connected is called.
  listen(fd_, 16);
  socklen_t len = sizeof a;
  getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
}

SilentServer::~SilentServer() {
  for (int fd : taken_) close(fd);
  close(fd_);
}

bool SilentServer::Connected(int ms) {
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, ms) != 1) return false;
  int fd = accept(fd_, nullptr, nullptr);
  // Held until the destructor: closing it here would give the client an end of file instead of
  // silence.
  if (fd >= 0) taken_.push_back(fd);
  return fd >= 0;
}

