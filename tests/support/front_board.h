// A board for the logon front end's tests: the demo board in a temporary
// drive C:, `nodes` node directories C:\GT\NODE1.. (each its own GT.CNF
// with LN n and the shared data in C:\GT), the work drive D:, kvcall.conf
// naming them, and callers' passwords. A call is kvcall started on a
// harness line that plays a telnet client.
#pragma once

#include <string>

#include "fixtures/lib/board.h"
#include "tests/support/caller_harness.h"
#include "tests/support/telnet_client.h"
#include "tests/support/temp_dir.h"

namespace kavel::test {

class FrontBoard {
 public:
  // `settings`: kvcall.conf lines after the board's own (a later line of
  // a key wins where the key takes one value).
  explicit FrontBoard(int nodes, const std::string& settings = "");

  void SetPassword(const std::string& name, const std::string& password);
  // kvcall on the harness's standard-input line (a socket), as socket
  // activation starts it; extra arguments after --config.
  void StartCall(CallerHarness& h, const std::vector<std::string>& args = {}) const;
  // The node directory's native path, and its lock file as the door names it.
  std::string NodeDir(int node) const;
  std::string NodeLockDos(int node) const;
  std::string Log() const;
  std::string DataNative(const std::string& name) const;
  const std::string& ConfigPath() const { return config_; }

 private:
  TempDir tmp_, bin_;
  fixture::Board board_;
  std::string config_;
};

// Logs on as `name` with `password` on a harness started by StartCall;
// false when a prompt did not come.
bool LogOn(CallerHarness& h, const std::string& name, const std::string& password, int timeoutMs = 20000);

}  // namespace kavel::test
