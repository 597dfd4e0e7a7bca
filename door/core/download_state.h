// What the download keeps from one D to the next for the whole call:
// whether the next D must build a new packet or may send the last one
// again (and whether the last transfer failed, so that it is retried), the
// builds of the call (the archive's name), and what the packet built last
// carries with it into a resend. A download's working state is its own.
#pragma once

#include <cstdint>
#include <functional>

namespace kavel {

struct DownloadState {
  bool BuildNeeded = true;            // cleared after each send attempt
  bool LastTransferSucceeded = true;  // set by each send
  bool TaggedFiles = false;           // GT_TAG.LST goes with the packet built last
  uint16_t PacketsBuilt = 0;          // builds of this call (the archive's name)
  // Messages of the packet built last, for the time bank's deposit; 0 once
  // deposited, so that a resend earns nothing.
  uint32_t PacketMessages = 0;

  // Free bytes of the work drive; the file system's figure when empty.
  // Tests set it.
  std::function<uint64_t()> FreeDiskBytes;
};

}  // namespace kavel
