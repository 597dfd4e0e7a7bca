// The host's and the door's configuration, drop and control files read at
// start-up: the first byte picks the file, the second how the rest of the
// input goes in (odd: it replaces the file; even: the next two bytes are
// an offset and the rest overwrites the file there), and the door is
// started by the host on the demo board. A start-up may well end with a
// usage or a fatal error; a crash, a sanitizer report or a hang is a
// finding.
#include <array>
#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_support.h"

using namespace kavel;

namespace {

// Below the host directory; "*" is the caller's stamp.
constexpr std::array<const char*, 13> Files = {
    "GT.CNF",           "GTUSER.BBS",           "KAVEL.CNF",         "GTMDIR.BBS",   "GTPASSWD.BBS",
    "SCHEDULE.BBS",     "USER.CTL",             "USER.IDX",          "KAVEL.CTL",    "KAVELUSR/*.CTL",
    "GENERAL/USER_MSG.CTL", "GENERAL/USER_MSG.IDX", "GENERAL/MESSAGE.CTL",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  fuzz::InputRun run;
  static const fixture::Board board = fuzz::UploadBoard();
  fuzz::WriteFreshBoard(board);

  std::string name = Files[data[0] % Files.size()];
  if (const size_t star = name.find('*'); star != std::string::npos)
    name.replace(star, 1, std::to_string(board.FindUser("John Doe")->Stamp));
  const std::string path = board.Native(board.HostDir) + "/" + name;
  fuzz::DamageFile(path, std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));

  fuzz::StartedDoor({".", "D:"});
  return 0;
}
