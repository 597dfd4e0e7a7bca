// TOREADER.EXT of a QWKE packet: what the reader may do in each conference
// and whether the caller takes mail from it.
#include "door/download/toreader_ext.h"

#include <string>
#include <vector>

#include "door/core/context.h"
#include "door/data/conference_table.h"
#include "door/download/control_dat.h"
#include "door/download/packet_text.h"
#include "door/records/text_helpers.h"

namespace kavel {

std::string ToReaderFlags(const Context& ctx, const Conference& conference) {
  std::string flags;
  // A conference waiting for approval gives no mail yet: not subscribed.
  if (conference.State == Joined) {
    switch (conference.ScanMode) {
      case 3: flags += 'a'; break;
      case 2: flags += 'g'; break;
      case 1: flags += 'p'; break;
      default: break;
    }
  }
  if (conference.Flags & FlagPrivateOnly) flags += 'P';
  if (conference.Flags & FlagPublicOnly) flags += 'O';
  // The sysop may post in a read-only conference; the reader must let him.
  if ((conference.Flags & FlagReadOnly) && !ctx.board.IsSysop) flags += 'R';
  // "LO" is local and "$$" the caller's personal directory.
  if (conference.NetId != "LO" && conference.NetId != "$$") flags += 'E';
  return flags;
}

void WriteToReaderExt(Context& ctx) {
  std::vector<std::string> lines;
  for (const Conference* c : ListedConferences(ctx)) {
    std::string line = "AREA " + NumberText(c->Number);
    const std::string flags = ToReaderFlags(ctx, *c);
    if (!flags.empty()) line += " " + flags;
    lines.push_back(line);
  }
  WritePacketText(ctx, ToReaderName, lines);
}

}  // namespace kavel
