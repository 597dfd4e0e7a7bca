// The D command itself: kept apart from the builder so that the builder
// and its tests do not need the sender linked in.
#include "door/download/download_command.h"

#include "door/core/context.h"
#include "door/data/node_activity.h"
#include "door/download/packet_builder.h"
#include "door/download/packet_sender.h"
#include "door/terminal/output.h"

namespace kavel {

DownloadOutcome Download(Context& ctx) { return DownloadWithReport(ctx).Outcome; }

DownloadReport DownloadWithReport(Context& ctx) {
  SetNodeActivity(ctx, "DOWNLOAD");
  DownloadState& d = ctx.download;
  DownloadReport report;
  if (!d.BuildNeeded) {
    if (!d.LastTransferSucceeded) {
      SendText(ctx, "\r\n" + ctx.session.Prompts.RetryDownloadText + "\r\n");
      report.Outcome = SendPacket(ctx);
      return report;
    }
    switch (AskRepeatDownload(ctx)) {
      case RepeatChoice::Same: report.Outcome = SendPacket(ctx); return report;
      case RepeatChoice::Menu: return report;
      case RepeatChoice::New: break;
    }
  }
  report.Built = true;
  report.Build = BuildPacket(ctx);
  if (report.Build.Result == BuildResult::Ready) report.Outcome = CompressPacket(ctx);
  return report;
}

}  // namespace kavel
