// GTUSER.BBS: the drop file the host writes for the door.
#pragma once

namespace kavel {

struct Context;

// GTUSER.BBS in HostDir.
void ReadDropFile(Context& ctx);

}  // namespace kavel
