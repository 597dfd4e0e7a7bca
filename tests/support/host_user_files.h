// The host's USER.CTL and USER.IDX built from the fixture library's record
// encoders, for the door's look-up and for the sysop tools.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fixtures/lib/hashes.h"
#include "fixtures/lib/records.h"

namespace kavel::test {

struct HostUserFiles {
  std::string Ctl, Idx;
};

// `users` as records 1.. of USER.CTL (Number is set to the record, a zero
// Stamp becomes firstStamp + Number) and USER.IDX of `slots` slots, each
// indexed user inserted by its name hash in list order. `edit` may change
// the index before it is encoded.
inline HostUserFiles EncodeHostUserFiles(std::vector<fixture::User>& users, uint16_t slots,
                                         uint32_t firstStamp,
                                         const std::function<void(fixture::HashIndex&)>& edit) {
  std::string ctl(fixture::HostUserSize, '\0');
  fixture::HashIndex index(slots);
  for (size_t i = 0; i < users.size(); ++i) {
    fixture::User& u = users[i];
    u.Number = static_cast<uint16_t>(i + 1);
    if (u.Stamp == 0) u.Stamp = firstStamp + u.Number;
    ctl += fixture::EncodeHostUser(u);
    if (!u.Indexed) continue;
    int s = index.Insert(fixture::UserNameHash(u.Name), u.Number);
    if (s >= 0) {
      index.Slot(static_cast<uint16_t>(s)).Removed = u.IndexRemoved;
      index.Slot(static_cast<uint16_t>(s)).Disabled = u.IndexDisabled;
    }
  }
  if (edit) edit(index);
  return {ctl, index.Encode(static_cast<uint16_t>(users.size()))};
}

inline fixture::User MakeUser(std::string name, char cls = 'B') {
  fixture::User u;
  u.Name = std::move(name);
  u.Class = cls;
  return u;
}

}  // namespace kavel::test
