// The built door in a local logon ("/LL:John Doe") on the session board,
// with the caller known to the door so that no first-visit help stands in
// the way.
#pragma once

#include <string>
#include <vector>

#include "tests/startup/session_board.h"

namespace kavel::test {

class LocalLogonTest : public SessionTest {
 public:
  LocalLogonTest() { KnownCaller(); }

  // After FreshBoard: the caller has used the door before.
  void KnownCaller();

  // The door's command line after the program's name.
  static std::vector<std::string> Arguments() { return {".", "D:", "/LL:John", "Doe"}; }
  // The host's GT.LOG, empty when there is none.
  std::string HostLog() const;
  // The log line of the logon, as the door writes it.
  static constexpr const char* LogonLine = "John Doe~Springfield [LOCAL] [KAVEL 1.9]";
};

}  // namespace kavel::test
