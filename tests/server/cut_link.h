// A client machine on a wire that can be cut silently: two network
// namespaces of the test's own joined by a veth pair (pg_test_link.sh).
// This test process moves into the first, the server's side (so a server
// it starts afterwards runs there); a held child process keeps the second,
// where the client programs run. Both namespaces go with their processes,
// whatever ends the test, and the pair and the rules go with them.
#pragma once

#include <sys/types.h>

#include <string>

#include "child_process.h"

class CutLink {
 public:
  static constexpr char kServerAddress[] = "169.254.7.1";
  static constexpr char kClientNetwork[] = "169.254.7.0/30";

  CutLink();
  ~CutLink();
  CutLink(const CutLink&) = delete;
  CutLink& operator=(const CutLink&) = delete;

  // "", or why this machine cannot make the namespaces.
  const std::string& unavailable() const { return unavailable_; }
  // `options` changed to run its program inside the client's namespace.
  void OnTheClientSide(harness::ChildOptions* options) const;
  // Every packet dropped both ways from now on, or only those that reach
  // the client (`replies_only`); and carried again.
  bool Cut(bool replies_only = false) const;
  bool Mend() const;

 private:
  std::string unavailable_;
  pid_t holder_ = -1;
};
