// The packet build of the download command (download_command.h): what a
// second download in the same call does, the mail scan that writes the
// packet files conference by conference, and the extra files around them.
// Compression and sending follow in packet_sender.h.
#pragma once

#include <cstdint>
#include <string>

#include "door/download/download_outcome.h"

namespace kavel {

struct Context;

// After a packet was offered in this call: resend it, build a new one, or
// back to the menu. Asks only when the last transfer succeeded.
enum class RepeatChoice { Same, New, Menu };
RepeatChoice AskRepeatDownload(Context& ctx);

// Builds the packet in the work directory. Ready: the files are complete
// (with the pointer file) and are to be compressed and sent.
enum class BuildResult { Ready, NothingToSend, Aborted };
struct [[nodiscard]] PacketBuild {
  BuildResult Result = BuildResult::Ready;
  bool Full = false;             // a limit stopped the build
  uint16_t ConferencesLeft = 0;  // joined conferences a full packet left out
  uint32_t Messages = 0, Personal = 0;
};
PacketBuild BuildPacket(Context& ctx);

}  // namespace kavel
