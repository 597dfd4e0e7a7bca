// SCHEDULE.BBS: the board's own net number, which decides whether a
// netmail costs a credit.
#include "door/data/schedule.h"

#include "door/core/context.h"
#include "door/data/file_access.h"
#include "door/records/text_helpers.h"

namespace kavel {

void ReadSchedule(Context& ctx) {
  TextFile file;
  if (OpenText(ctx, file, ctx.session.HostDir + "\\SCHEDULE.BBS", TextRead).Failed()) return;
  std::string line;
  while (file.ReadLine(line)) {
    if (UpperText(line.substr(0, 4)) != "NET=") continue;
    ctx.board.OwnNet = static_cast<uint16_t>(TextNumber(line.substr(4)));
    break;
  }
  CloseText(ctx, file);
}

}  // namespace kavel
