#include "pooler.h"

#include <unistd.h>

#include <fstream>

#include "test_server.h"

Pooler::Pooler(PoolMode mode, int server_port,
               const std::vector<std::string>& users)
    : parent_(NewReachableDir("catalogue-pooler")) {
  if (parent_.empty()) return;
  dir_ = parent_ + "/pooler";
  std::vector<std::string> args = {
      "start", dir_, mode == PoolMode::kSession ? "session" : "transaction",
      std::to_string(server_port)};
  args.insert(args.end(), users.begin(), users.end());
  started_ = RunTestScript("pg_test_pooler.sh", args);
  std::ifstream in(dir_ + "/port");
  in >> port_;
}

Pooler::~Pooler() {
  if (parent_.empty()) return;
  RunTestScript("pg_test_pooler.sh", {"stop", dir_});
  rmdir(parent_.c_str());
}

std::string Pooler::Uri(const std::string& user) const {
  return "postgresql://" + user + "@127.0.0.1:" + std::to_string(port_) +
         "/postgres";
}
