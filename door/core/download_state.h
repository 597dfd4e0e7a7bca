// What the download keeps from one D to the next for the whole call:
// whether the next D must build a new packet or may send the last one
// again (and whether the last transfer failed, so that it is retried), the
// builds of the call (the archive's name), and what a resend of the packet
// built last needs. The download's chain writes it once, at its end; a
// download's working state is its own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kavel {

struct DownloadState {
  bool BuildNeeded = true;            // cleared after each send attempt
  bool LastTransferSucceeded = true;  // set by each send
  uint16_t PacketsBuilt = 0;          // builds of this call (the archive's name)

  // The packet built last, for a resend: its archive, whether GT_TAG.LST
  // goes with it, and its messages for the time bank's deposit (0 once
  // deposited, so that a resend earns nothing).
  std::string PacketName;
  bool TaggedFiles = false;
  uint32_t PacketMessages = 0;

  // Free bytes of the work drive; the file system's figure when empty.
  // Tests set it.
  std::function<uint64_t()> FreeDiskBytes;
};

}  // namespace kavel
