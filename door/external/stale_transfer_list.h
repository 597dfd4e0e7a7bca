// The host's transfer list GT_XMIT.LST that a killed run of this node left
// behind: the host must not take it for a transfer of the next call.
#pragma once

namespace kavel {

struct Context;

// Start-up, once the work directory is set: removes a GT_XMIT.LST older
// than this run, unless its file line names another node's work directory.
void RemoveStaleTransferList(Context& ctx);

}  // namespace kavel
