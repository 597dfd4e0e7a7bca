// The D command itself: kept apart from the builder so that the builder
// and its tests do not need the sender linked in.
#include "door/download/download_command.h"

#include <optional>
#include <string>
#include <utility>

#include "door/core/context.h"
#include "door/data/joins.h"
#include "door/data/node_activity.h"
#include "door/download/packet_builder.h"
#include "door/download/packet_sender.h"
#include "door/external/transfer_programs.h"
#include "door/terminal/auto_logoff.h"
#include "door/terminal/output.h"
#include "door/upload/rep_receive.h"

namespace kavel {

namespace {

// What the call keeps of one D (DownloadState without the test's hook),
// gathered along the chain and stored once at its end.
struct Kept {
  bool BuildNeeded;
  bool LastTransferSucceeded;
  uint16_t PacketsBuilt;
  std::string PacketName;
  bool TaggedFiles;
  uint32_t PacketMessages;

  explicit Kept(const DownloadState& d)
      : BuildNeeded(d.BuildNeeded),
        LastTransferSucceeded(d.LastTransferSucceeded),
        PacketsBuilt(d.PacketsBuilt),
        PacketName(d.PacketName),
        TaggedFiles(d.TaggedFiles),
        PacketMessages(d.PacketMessages) {}

  void Store(DownloadState& d) {
    d.BuildNeeded = BuildNeeded;
    d.LastTransferSucceeded = LastTransferSucceeded;
    d.PacketsBuilt = PacketsBuilt;
    d.PacketName = std::move(PacketName);
    d.TaggedFiles = TaggedFiles;
    d.PacketMessages = PacketMessages;
  }
};

// The chain after the build: compress (a packet just built; none for a
// resend of the last one), send, commit, read the REP that came back,
// then store what the call keeps and offer the hang-up.
DownloadReport Deliver(Context& ctx, const PacketBuild* build) {
  DownloadReport report;
  Kept kept(ctx.download);
  PacketToSend packet{kept.PacketName, kept.TaggedFiles};
  if (build) {
    report.Built = true;
    report.Build = *build;
    kept.BuildNeeded = true;
    kept.TaggedFiles = build->TaggedFiles;
    kept.PacketMessages = build->Messages;
    if (build->Result != BuildResult::Ready) {
      report.Why = build->Result == BuildResult::Aborted ? DownloadReason::BuildStopped : DownloadReason::NothingNew;
      kept.Store(ctx.download);
      return report;
    }
    CompressedPacket packed = CompressPacket(ctx, *build, kept.PacketsBuilt);
    kept.PacketsBuilt = packed.Builds;
    kept.PacketName = packed.ArchiveName;
    report.ArchiveName = std::move(packed.ArchiveName);
    if (!packed.Packed) {
      report.Why = DownloadReason::CompressionFailed;
      kept.Store(ctx.download);
      return report;
    }
    packet = {kept.PacketName, kept.TaggedFiles};
  } else {
    report.ArchiveName = packet.ArchiveName;
  }

  // The saved pointers are written and flushed while the packet goes out;
  // they take the old ones' place only once it went through.
  std::optional<SettingsDraft> drafted;
  SentPacket sent = SendPacket(ctx, packet, [&] { drafted.emplace(DraftSavedPointers(ctx)); });
  // Nothing committed: the next D offers the same packet again.
  auto failed = [&](DownloadReason why) {
    report.Why = why;
    DeleteTransferList(ctx);
    kept.BuildNeeded = false;
    kept.LastTransferSucceeded = false;
  };
  switch (sent.Result) {
    case SendResult::Refused:
      report.Why = DownloadReason::Refused;
      kept.BuildNeeded = false;
      break;
    case SendResult::Cancelled:
      report.Why = DownloadReason::SendCancelled;
      DeleteTransferList(ctx);
      break;
    case SendResult::TransferListNotWritten:
      failed(DownloadReason::TransferListNotWritten);
      break;
    case SendResult::NoDownloadDirectory:
      failed(DownloadReason::NoDownloadDirectory);
      break;
    case SendResult::Failed:
      failed(DownloadReason::TransferFailed);
      report.Cause = std::move(sent.Cause);
      report.CopyLeft = sent.CopyLeft;
      break;
    case SendResult::Sent: {
      const CommittedPacket committed =
          CommitTransfer(ctx, sent, kept.PacketMessages, drafted ? &*drafted : nullptr);
      kept.LastTransferSucceeded = committed.Committed;
      if (!committed.Committed) {
        report.Why = DownloadReason::CommitFailed;
        report.Cause = committed.Cause();
        report.CopyLeft = committed.CopyLeft;
      } else {
        report.Why = DownloadReason::Sent;
        if (committed.Deposited) kept.PacketMessages = 0;  // a resend of this packet earns nothing
        if (ctx.control.Protocol == 'H' && ReadUploadedPacket(ctx, std::move(sent.Reply)) == UploadOutcome::Failed)
          report.Why = DownloadReason::ReplyFailed;
      }
      DeleteTransferList(ctx);
      kept.BuildNeeded = false;
      break;
    }
  }
  const bool offerHangUp = sent.Result == SendResult::Sent && kept.LastTransferSucceeded;
  // Stored before the hang-up prompt, which may end the call.
  kept.Store(ctx.download);
  if (offerHangUp) AutoLogoffPrompt(ctx, sent.HangUpAfter);
  return report;
}

}  // namespace

DownloadOutcome DownloadReport::Outcome() const {
  switch (Why) {
    case DownloadReason::Sent: return DownloadOutcome::Sent;
    case DownloadReason::NothingNew:
    case DownloadReason::BuildStopped:
    case DownloadReason::BackToMenu:
    case DownloadReason::SendCancelled: return DownloadOutcome::NotSent;
    case DownloadReason::Refused:
    case DownloadReason::CompressionFailed:
    case DownloadReason::TransferListNotWritten:
    case DownloadReason::NoDownloadDirectory:
    case DownloadReason::TransferFailed:
    case DownloadReason::CommitFailed:
    case DownloadReason::ReplyFailed: break;
  }
  return DownloadOutcome::Failed;
}

DownloadOutcome Download(Context& ctx) { return DownloadWithReport(ctx).Outcome(); }

DownloadReport DownloadWithReport(Context& ctx) {
  SetNodeActivity(ctx, "DOWNLOAD");
  const DownloadState& d = ctx.download;
  if (!d.BuildNeeded) {
    if (!d.LastTransferSucceeded) {
      SendText(ctx, "\r\n" + ctx.session.Prompts.RetryDownloadText + "\r\n");
      return Deliver(ctx, nullptr);
    }
    switch (AskRepeatDownload(ctx)) {
      case RepeatChoice::Same: return Deliver(ctx, nullptr);
      case RepeatChoice::Menu: return DownloadReport{};
      case RepeatChoice::New: break;
    }
  }
  const PacketBuild build = BuildPacket(ctx);
  return Deliver(ctx, &build);
}

DownloadReport DeliverPacket(Context& ctx, const PacketBuild& build) { return Deliver(ctx, &build); }

}  // namespace kavel
