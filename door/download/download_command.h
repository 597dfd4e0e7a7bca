// The download command: the D of the menu and of a prepack run. One chain
// of steps, each handing the next what it needs: the build (the messages
// selected and written), compression, the send, the commit, the REP that
// came back with HS/Link, and at the end what the call keeps for the next
// D (DownloadState) and the report.
#pragma once

#include <cstdint>
#include <string>

#include "door/download/download_outcome.h"
#include "door/download/packet_builder.h"

namespace kavel {

struct Context;

// How a download ended: the packet went, or why not.
enum class DownloadReason : uint8_t {
  Sent,
  NothingNew,           // no new messages, and no packet is wanted without them
  BuildStopped,         // the caller pressed an abort key during the build
  BackToMenu,           // the caller chose the menu at the repeat prompt
  SendCancelled,        // Esc at the start prompt
  Refused,              // by the time or allowance check
  CompressionFailed,
  TransferListNotWritten,
  NoDownloadDirectory,  // a local send had nowhere to copy the packet to
  TransferFailed,
  CommitFailed,         // delivered, but the pointers could not be saved: nothing counts
  ReplyFailed,          // delivered and committed; the REP that came back could not be read
};

struct DownloadReport {
  DownloadReason Why = DownloadReason::BackToMenu;
  bool Built = false;  // this D built a packet (Build holds its counts)
  PacketBuild Build;
  std::string ArchiveName;  // the archive it sent or tried to
  // TransferFailed, CommitFailed: what failed, with the system's reason
  // where it is known; whether a local send's copy is left in the
  // download directory although it does not count.
  std::string Cause;
  bool CopyLeft = false;

  DownloadOutcome Outcome() const;
};

// The menu's D and the prepack download.
DownloadOutcome Download(Context& ctx);
// The same with what it came to, for a prepack run's summary.
DownloadReport DownloadWithReport(Context& ctx);
// The chain from compression on, for a packet BuildPacket has just built.
DownloadReport DeliverPacket(Context& ctx, const PacketBuild& build);

}  // namespace kavel
