// A connection pooler of a test's own (pg_test_pooler.sh) in front of a
// test server, in session or transaction mode, removed at the end.
#pragma once

#include <string>
#include <vector>

enum class PoolMode { kSession, kTransaction };

class Pooler {
 public:
  // Lets in each of `users` (without a password) and passes every
  // database through to the server on 127.0.0.1 at `server_port`.
  Pooler(PoolMode mode, int server_port, const std::vector<std::string>& users);
  ~Pooler();
  Pooler(const Pooler&) = delete;
  Pooler& operator=(const Pooler&) = delete;

  bool started() const { return started_; }
  // The URI of the database postgres through the pooler, as `user`.
  std::string Uri(const std::string& user) const;

 private:
  std::string parent_;
  std::string dir_;
  int port_ = 0;
  bool started_ = false;
};
