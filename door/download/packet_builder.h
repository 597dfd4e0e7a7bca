// The packet build of the download command (download_command.h): what a
// second download in the same call asks, and the build itself, with the
// screen table and the log lines every packet format shares.
// Compression and sending follow in packet_sender.h.
#pragma once

#include <cstdint>
#include <string>

namespace kavel {

struct Context;

// After a packet was offered in this call: resend it, build a new one, or
// back to the menu. Asks only when the last transfer succeeded.
enum class RepeatChoice { Same, New, Menu };
RepeatChoice AskRepeatDownload(Context& ctx);

// Builds the packet in the work directory: the messages the selection
// picks, written by the packet format's writer, and the files around
// them. Ready: the files are complete (with the pointer file) and are to
// be compressed and sent.
enum class BuildResult { Ready, NothingToSend, Aborted };
struct [[nodiscard]] PacketBuild {
  BuildResult Result = BuildResult::Ready;
  bool Full = false;             // a limit stopped the build
  uint16_t ConferencesLeft = 0;  // joined conferences a full packet left out
  uint32_t Messages = 0, Personal = 0;
  bool TaggedFiles = false;      // GT_TAG.LST goes with the packet
  std::string ArchiveName;       // the writer's, for this build of the call
  std::string FormatName;        // the writer's ("QWK", "Blue Wave")
};
PacketBuild BuildPacket(Context& ctx);

}  // namespace kavel
