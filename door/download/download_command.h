// The download command: a new packet, or the last one again, then
// compression and sending.
#pragma once

#include "door/download/download_outcome.h"
#include "door/download/packet_builder.h"

namespace kavel {

struct Context;

// The menu's D and the prepack download.
DownloadOutcome Download(Context& ctx);

// The same with what its build came to, for a prepack run's summary.
struct DownloadReport {
  DownloadOutcome Outcome = DownloadOutcome::NotSent;
  bool Built = false;  // this D built a packet (Build holds its counts)
  PacketBuild Build;
};
DownloadReport DownloadWithReport(Context& ctx);

}  // namespace kavel
