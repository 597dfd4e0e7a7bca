// The bare test board of the conference tests, plus the host's user files.
#pragma once

#include <string>
#include <vector>

#include "fixtures/lib/hashes.h"
#include "fixtures/lib/records.h"
#include "tests/support/host_user_files.h"
#include "tests/support/test_board.h"

namespace kavel::test {

struct UsersBoard : TestBoard {
  // USER.CTL and USER.IDX in C:\GT, as EncodeHostUserFiles makes them.
  void WriteUsers(std::vector<fixture::User>& users, uint16_t slots = 503,
                  const std::function<void(fixture::HashIndex&)>& edit = {}) {
    HostUserFiles files = EncodeHostUserFiles(users, slots, 0x22000000u, edit);
    Write("GT\\USER.CTL", files.Ctl);
    Write("GT\\USER.IDX", files.Idx);
  }

  std::string UserCtl() const { return ReadFile(Native("GT\\USER.CTL")); }
};

}  // namespace kavel::test
