#include "door/startup/door_main.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "door/core/context.h"
#include "door/startup/call_end.h"
#include "door/startup/door_handlers.h"
#include "door/startup/early_phase.h"
#include "door/startup/lone_option.h"
#include "door/startup/prepack_run.h"
#include "door/startup/setup_check.h"
#include "door/startup/start_session.h"
#include "door/terminal/local_screen.h"

namespace kavel {

int DoorMain(int argc, char** argv) {
  if (auto text = LoneOptionText({argv + (argc > 0 ? 1 : 0), argv + argc})) {
    std::fwrite(text->data(), 1, text->size(), stdout);
    return 0;
  }
  if (argc >= 2 && std::string_view(argv[1]) == "--check") return RunSetupCheck({argv + 2, argv + argc});
  auto ctx = std::make_unique<Context>();
  InstallDoorHandlers(*ctx);
  int code = 0;
  std::string summary, fatal;
  const std::optional<int> ended = RunToCallEnd(
      *ctx,
      [&] {
        StartSession(*ctx, RunEarlyPhase(*ctx, argc, argv));
        // The runner needs no swap hooks here: it gives up and takes back
        // the screen, the log and the line around each program by itself.
        code = RunMainMenu(*ctx, &summary);
      },
      &fatal);
  if (ended) code = *ended;
  EndLocalScreen(*ctx);
  // A prepack run's summary stays on the normal screen once the door's
  // own screen is gone.
  if (ctx->session.PrepackMode && !fatal.empty()) summary = PrepackFatalSummary(*ctx, fatal);
  if (ctx->session.PrepackMode && !summary.empty()) {
    std::fwrite(summary.data(), 1, summary.size(), stdout);
    std::fflush(stdout);
  }
  return code;
}

}  // namespace kavel
