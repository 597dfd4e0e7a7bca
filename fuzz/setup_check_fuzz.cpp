// kavel --check on a damaged setup: the first byte picks one of the
// board's configuration, drop and user files, the second how the rest of
// the input goes in (odd: it replaces the file; even: the next two bytes
// are an offset and the rest overwrites the file there), and the check
// runs on the demo board with the work drive D:.
//
// The check may report anything; it must change nothing: a file made,
// changed or removed on either drive is a finding, as are a crash, a
// sanitizer report and a hang.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "door/startup/setup_check.h"
#include "fuzz/support/fuzz_support.h"

using namespace kavel;

namespace {

// Below the host directory; "*" is the caller's stamp.
const std::vector<std::string> Files = {
    "GT.CNF",   "GTUSER.BBS", "KAVEL.CNF", "GTMDIR.BBS", "GTPASSWD.BBS",
    "SCHEDULE.BBS", "USER.CTL", "USER.IDX", "KAVEL.CTL", "KAVELUSR/*.CTL",
};

// Every file of both drives with its bytes.
std::map<std::string, std::string> Snapshot() {
  std::map<std::string, std::string> files;
  for (const std::string& drive : {fuzz::DriveC(), fuzz::DriveD()}) {
    std::error_code e;
    for (auto it = std::filesystem::recursive_directory_iterator(drive, e);
         !e && it != std::filesystem::recursive_directory_iterator(); it.increment(e))
      files[it->path().string()] = it->is_regular_file() ? fuzz::ReadNative(it->path().string()) : "<dir>";
  }
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::DamagedBoard damaged(Files, data, size);
  if (!damaged.Written()) return 0;

  const std::map<std::string, std::string> before = Snapshot();
  const SetupReport report = CheckSetup({"D:"});
  (void)FormatSetupReport(report, true);
  if (Snapshot() != before) fuzz::Finding("the setup check changed the board");
  return 0;
}
