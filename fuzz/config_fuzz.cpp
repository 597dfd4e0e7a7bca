// The host's and the door's configuration, drop and control files read at
// start-up: the first byte picks the file, the second how the rest of the
// input goes in (odd: it replaces the file; even: the next two bytes are
// an offset and the rest overwrites the file there), and the door is
// started by the host on the demo board. A start-up may well end with a
// usage or a fatal error; a crash, a sanitizer report or a hang is a
// finding.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_support.h"

using namespace kavel;

namespace {

// Below the host directory; "*" is the caller's stamp.
const std::vector<std::string> Files = {
    "GT.CNF",           "GTUSER.BBS",           "KAVEL.CNF",         "GTMDIR.BBS",   "GTPASSWD.BBS",
    "SCHEDULE.BBS",     "USER.CTL",             "USER.IDX",          "KAVEL.CTL",    "KAVELUSR/*.CTL",
    "GENERAL/USER_MSG.CTL", "GENERAL/USER_MSG.IDX", "GENERAL/MESSAGE.CTL",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::DamagedBoard damaged(Files, data, size);
  if (!damaged.Written()) return 0;

  fuzz::StartedDoor({".", "D:"});
  return 0;
}
