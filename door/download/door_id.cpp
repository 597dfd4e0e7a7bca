/*
 * Writes DOOR.ID as a fixed list of lines in which only the version and the FIDOTAG answer vary.
 */
#include "door/download/door_id.h"

#include <string>
#include <vector>

#include "door/core/context.h"
#include "door/core/version.h"
#include "door/download/packet_text.h"

namespace kavel {

void WriteDoorId(Context& ctx) {
  // Takes what follows the last space, so "NAME 1.2" gives "1.2"; with no space, npos + 1 wraps to
  // 0 and the whole text is used.
  std::string_view version = DoorNameAndVersion.substr(DoorNameAndVersion.rfind(' ') + 1);
  std::vector<std::string> lines = {
      "DOOR = KAVEL",
      "VERSION = " + std::string(version),
      "SYSTEM = GT POWER",
      "CONTROLNAME = KAVEL",
      "CONTROLTYPE = ADD",
      "CONTROLTYPE = DROP",
      "CONTROLTYPE = RESET",
      "CONTROLTYPE = CONFIG",
      "MIXEDCASE = YES",
      // Readers match the value's column, so " NO" keeps the width of "YES".
      std::string("FIDOTAG = ") + (ctx.session.Opt.FidoTag ? "YES" : " NO"),
  };
  WritePacketText(ctx, DoorIdName, lines);
}

}  // namespace kavel
