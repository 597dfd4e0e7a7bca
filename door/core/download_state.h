// What the download keeps for the whole call: whether the next D must build
// a new packet, how the last transfer went, and what the packet carries.
// The builder sets these; compression and sending read and clear them.
#pragma once

#include <cstdint>
#include <functional>

namespace kavel {

struct DownloadState {
  bool BuildNeeded = true;            // cleared after each send attempt
  bool LastTransferSucceeded = true;  // set by each send
  bool PacketFull = false;            // a limit stopped the last build
  bool TaggedFiles = false;           // GT_TAG.LST goes with the packet
  bool HangUpAfter = false;           // log off once the packet is sent
  uint16_t PacketsBuilt = 0;          // builds of this call (the archive's name)
  uint32_t PacketMessages = 0;        // messages of the packet built last
  uint32_t PacketPersonal = 0;
  uint16_t ConferencesLeft = 0;       // joined conferences a full packet left out

  // Free bytes of the work drive; the file system's figure when empty.
  // Tests set it.
  std::function<uint64_t()> FreeDiskBytes;
};

}  // namespace kavel
