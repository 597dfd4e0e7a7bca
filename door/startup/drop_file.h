// GTUSER.BBS: the drop file the host writes for the door.
#pragma once

#include "door/startup/launch.h"

namespace kavel {

struct Context;

// GTUSER.BBS in HostDir: the caller as the host handed the call over (the
// session notes that the host started the door, for the usage errors).
[[nodiscard]] LaunchCaller ReadDropFile(Context& ctx);

}  // namespace kavel
