// The D command itself: kept apart from the builder so that the builder
// and its tests do not need the sender linked in.
#include "door/download/download_command.h"

#include "door/core/context.h"
#include "door/data/node_activity.h"
#include "door/download/packet_builder.h"
#include "door/download/packet_sender.h"
#include "door/terminal/output.h"

namespace kavel {

void Download(Context& ctx) {
  SetNodeActivity(ctx, "DOWNLOAD");
  DownloadState& d = ctx.download;
  if (!d.BuildNeeded) {
    if (!d.LastTransferSucceeded) {
      SendText(ctx, "\r\n" + ctx.session.Prompts.RetryDownloadText + "\r\n");
      SendPacket(ctx);
      return;
    }
    switch (AskRepeatDownload(ctx)) {
      case RepeatChoice::Same: SendPacket(ctx); return;
      case RepeatChoice::Menu: return;
      case RepeatChoice::New: break;
    }
  }
  if (BuildPacket(ctx) == BuildResult::Ready) CompressPacket(ctx);
}

}  // namespace kavel
