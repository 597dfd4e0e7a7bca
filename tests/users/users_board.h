// The bare test board of the conference tests, plus writers for the host's
// user files built from the fixture library's record encoders.
#pragma once

#include <string>
#include <vector>

#include "fixtures/lib/hashes.h"
#include "fixtures/lib/records.h"
#include "tests/conferences/test_board.h"

namespace kavel::test {

struct UsersBoard : TestBoard {
  // USER.CTL with `users` as records 1.. (Number is set to the record) and
  // USER.IDX of `slots` slots, each indexed user inserted by its name hash
  // in list order. `edit` may change the index before it is written.
  void WriteUsers(std::vector<fixture::User>& users, uint16_t slots = 503,
                  const std::function<void(fixture::HashIndex&)>& edit = {}) {
    std::string ctl(fixture::HostUserSize, '\0');
    fixture::HashIndex index(slots);
    for (size_t i = 0; i < users.size(); ++i) {
      fixture::User& u = users[i];
      u.Number = static_cast<uint16_t>(i + 1);
      if (u.Stamp == 0) u.Stamp = 0x22000000u + u.Number;
      ctl += fixture::EncodeHostUser(u);
      if (!u.Indexed) continue;
      int s = index.Insert(fixture::UserNameHash(u.Name), u.Number);
      if (s >= 0) {
        index.Slot(static_cast<uint16_t>(s)).Removed = u.IndexRemoved;
        index.Slot(static_cast<uint16_t>(s)).Disabled = u.IndexDisabled;
      }
    }
    if (edit) edit(index);
    Write("GT\\USER.CTL", ctl);
    Write("GT\\USER.IDX", index.Encode(static_cast<uint16_t>(users.size())));
  }

  std::string UserCtl() const { return ReadFile(Native("GT\\USER.CTL")); }
};

inline fixture::User MakeUser(std::string name, char cls = 'B') {
  fixture::User u;
  u.Name = std::move(name);
  u.Class = cls;
  return u;
}

}  // namespace kavel::test
