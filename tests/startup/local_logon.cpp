/*
 * Seeds the board with a caller who has used the door three times, and reads the host's log if
 * present.
 */
#include "tests/startup/local_logon.h"

namespace kavel::test {

void LocalLogonTest::KnownCaller() {
  fixture::DoorUser known;
  known.Name = "JOHN DOE";
  known.TimesUsed = 3;
  board.DoorUsers.push_back(known);
}

std::string LocalLogonTest::HostLog() const {
  std::string native = Native(board.HostDir + "\\GT.LOG");
  return Exists(native) ? ReadFile(native) : std::string();
}

}  // namespace kavel::test
