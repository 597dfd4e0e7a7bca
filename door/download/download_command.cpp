// The D command itself: kept apart from the builder so that the builder
// and its tests do not need the sender linked in.
#include "door/download/download_command.h"

#include "door/core/context.h"
#include "door/data/node_activity.h"
#include "door/download/packet_builder.h"
#include "door/download/packet_sender.h"
#include "door/terminal/output.h"

namespace kavel {

DownloadOutcome Download(Context& ctx) {
  SetNodeActivity(ctx, "DOWNLOAD");
  DownloadState& d = ctx.download;
  if (!d.BuildNeeded) {
    if (!d.LastTransferSucceeded) {
      SendText(ctx, "\r\n" + ctx.session.Prompts.RetryDownloadText + "\r\n");
      return SendPacket(ctx);
    }
    switch (AskRepeatDownload(ctx)) {
      case RepeatChoice::Same: return SendPacket(ctx);
      case RepeatChoice::Menu: return DownloadOutcome::NotSent;
      case RepeatChoice::New: break;
    }
  }
  if (BuildPacket(ctx).Result != BuildResult::Ready) return DownloadOutcome::NotSent;
  return CompressPacket(ctx);
}

}  // namespace kavel
