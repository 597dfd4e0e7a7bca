// The packet build over a damaged message base: the first byte picks a
// file of three of the demo board's conferences (MESSAGE.CTL, the text
// file, USER_MSG.CTL, USER_MSG.IDX), the second how the rest of the input
// goes in (0: written over the file at the offset of the next two bytes,
// 1: the whole file, 2: the file cut at that offset), and a prepack
// download builds the packet. A fatal error may end the build; a crash, a
// sanitizer report, a hang, and a MESSAGES.DAT whose headers do not lead
// from block to block to its end, are findings.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "door/core/fatal_error.h"
#include "door/download/packet_builder.h"
#include "door/records/qwk_format.h"
#include "fixtures/context/door_context.h"
#include "fuzz/support/fuzz_support.h"

using namespace kavel;

namespace {

constexpr std::array<const char*, 3> Conferences = {"GENERAL", "PROG", "FNCHAT"};
constexpr std::array<const char*, 4> BaseFiles = {"MESSAGE.CTL", "GTMSGS/00001.MES", "USER_MSG.CTL",
                                                  "USER_MSG.IDX"};

void Damage(const std::string& path, uint8_t mode, std::string_view rest) {
  std::string bytes = fuzz::ReadNative(path);
  const size_t at = rest.size() >= 2 ? (static_cast<uint8_t>(rest[0]) | static_cast<uint8_t>(rest[1]) << 8) %
                                           (bytes.size() + 1)
                                     : 0;
  const std::string_view patch = rest.size() >= 2 ? rest.substr(2) : std::string_view();
  switch (mode % 3) {
    case 0:
      if (bytes.size() < at + patch.size()) bytes.resize(at + patch.size());
      bytes.replace(at, patch.size(), patch);
      break;
    case 1: bytes = std::string(rest); break;
    case 2: bytes.resize(at); break;
  }
  fuzz::WriteNative(path, bytes);
}

// Block 0 is the packet's own; each message header's block count leads to
// the next header, and the last one ends the file.
void CheckMessagesDat(const std::string& path) {
  const std::string dat = fuzz::ReadNative(path);
  if (dat.empty()) return;  // the build stopped before it
  if (dat.size() % QwkBlockSize != 0) fuzz::Finding("MESSAGES.DAT is not whole blocks");
  const size_t blocks = dat.size() / QwkBlockSize;
  for (size_t at = 1; at < blocks;) {
    const std::string count = dat.substr(at * QwkBlockSize + 116, 6);
    const long n = std::strtol(count.c_str(), nullptr, 10);
    if (n < 1 || at + static_cast<size_t>(n) > blocks) fuzz::Finding("a MESSAGES.DAT header's block count runs off");
    at += static_cast<size_t>(n);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  fuzz::InputRun run;
  static const fixture::Board board = fuzz::UploadBoard();
  fuzz::WriteFreshBoard(board);
  const size_t file = data[0] % (Conferences.size() * BaseFiles.size());
  const std::string path = board.Native(board.HostDir) + "/" + Conferences[file / BaseFiles.size()] + "/" +
                           BaseFiles[file % BaseFiles.size()];
  Damage(path, data[1], std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2));

  fuzz::DoorRun ctx = fuzz::StartedDoor({".", "D:", "/PD:John", "Doe", board.HostDir + "\\QWK"});
  if (!ctx) return 0;  // a damaged base may stop the start-up
  // A damaged base may end the call; what was written must still chain.
  (void)fixture::RunJob(*ctx, [&] { (void)BuildPacket(*ctx); });
  CheckMessagesDat(fuzz::Native(ctx->session.WorkDir) + "/MESSAGES.DAT");
  return 0;
}
