// The node's work directory, where packets are built and REP packets
// expanded.
#pragma once

namespace kavel {

struct Context;

// Deletes every file of the work directory (not its subdirectories);
// errors are ignored. Nothing happens before the work directory is set.
void CleanWorkDir(Context& ctx);

}  // namespace kavel
