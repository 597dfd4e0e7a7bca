// An OpenSSH server for the tests: sshd run by the test as the current
// user on a loopback port, with its own configuration, host key and
// authorized_keys in a temporary directory, key logons only; and the
// client's command line, with a key made for it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace kavel::test {

class TestSshd {
 public:
  // `keyOptions`: what stands before the client's key in authorized_keys
  // (restrict,command="..."), empty for none; `config`: more sshd_config
  // lines (ForceCommand ...).
  TestSshd(const std::string& keyOptions, const std::string& config);
  ~TestSshd();
  TestSshd(const TestSshd&) = delete;
  TestSshd& operator=(const TestSshd&) = delete;

  // Empty once the server listens; else why it does not (for a skip).
  const std::string& Unavailable() const { return unavailable_; }
  int Port() const { return port_; }
  // ssh -tt to the server as the current user with the test's key, the
  // escape character off; the same as one shell command line.
  std::vector<std::string> Client() const;
  std::string ClientCommand() const;
  // What the server logged.
  std::string Log() const;

 private:
  bool Start(int port);

  TempDir dir_;
  std::string unavailable_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace kavel::test
