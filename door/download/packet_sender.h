// Compression of the packet files into the archive and sending it with the
// caller's protocol, and the pointer commit after a successful transfer.
#pragma once

#include <string>

#include "door/download/download_outcome.h"

namespace kavel {

struct Context;

// Compresses the work directory's packet files, then sends the archive.
DownloadOutcome CompressPacket(Context& ctx);
// Sends the archive built last (also for a repeated download). Failed
// when the time or allowance check refused the packet or the transfer
// failed.
DownloadOutcome SendPacket(Context& ctx);

// BoardId + ".QWK"; the 2nd to 10th build of a call end in 1-9 instead.
std::string PacketFileName(const Context& ctx);

}  // namespace kavel
