// TOREADER.EXT of a QWKE packet built by a prepack download on a board
// whose conference setup the input damages: the first byte picks the
// message directory, the door's configuration or the caller's control
// records, the rest goes in as the configuration target's input does.
//
// Findings: TOREADER.EXT not naming the conferences of CONTROL.DAT, one
// line each in the same order; a line that is not "AREA <number>" and
// its flags (at most one of a, g, p, then P, O, R and E in that order);
// a crash, a sanitizer report or a hang.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "door/download/packet_builder.h"
#include "fixtures/context/door_context.h"
#include "fuzz/support/fuzz_support.h"

using namespace kavel;

namespace {

// Below the host directory; "*" is the caller's stamp.
const std::vector<std::string> Files = {"GTMDIR.BBS", "KAVEL.CNF", "KAVEL.CTL", "KAVELUSR/*.CTL", "USER.CTL"};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool FlagsInOrder(const std::string& flags) {
  const std::string order = "PORE";
  size_t next = 0, at = 0;
  if (at < flags.size() && (flags[at] == 'a' || flags[at] == 'g' || flags[at] == 'p')) ++at;
  for (; at < flags.size(); ++at) {
    const size_t k = order.find(flags[at], next);
    if (k == std::string::npos) return false;
    next = k + 1;
  }
  return !flags.empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::DamagedBoard damaged(Files, data, size);
  if (!damaged.Written()) return 0;
  const fixture::Board& board = damaged.Board();

  fuzz::DoorRun ctx = fuzz::StartedDoor({".", "D:", "/PD:John", "Doe", board.HostDir + "\\QWK"});
  if (!ctx) return 0;  // a damaged setup may stop the start-up
  ctx->config.Qwke = true;
  if (fixture::RunJob(*ctx, [&] { (void)BuildPacket(*ctx); })) return 0;
  const std::string work = fuzz::Native(ctx->session.WorkDir);
  const std::vector<std::string> toReader = Lines(fuzz::ReadNative(work + "/TOREADER.EXT"));
  const std::vector<std::string> control = Lines(fuzz::ReadNative(work + "/CONTROL.DAT"));
  if (control.size() < 14) return 0;  // the build stopped before it

  // CONTROL.DAT: the count less one on line 11, then number and name of
  // each conference, then the three display files.
  const size_t listed = control.size() - 14;
  if (listed % 2 != 0 || listed / 2 != toReader.size()) fuzz::Finding("TOREADER.EXT and CONTROL.DAT list other conferences");
  for (size_t i = 0; i < toReader.size(); ++i) {
    const std::string& line = toReader[i];
    const std::string area = "AREA " + control[11 + 2 * i];
    if (line.compare(0, area.size(), area) != 0 || (line.size() > area.size() && line[area.size()] != ' '))
      fuzz::Finding("a TOREADER.EXT line names another conference than CONTROL.DAT");
    if (line.size() > area.size() && !FlagsInOrder(line.substr(area.size() + 1)))
      fuzz::Finding("a TOREADER.EXT line's flags are out of order");
  }
  return 0;
}
