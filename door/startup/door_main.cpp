#include "door/startup/door_main.h"

#include <cstdio>
#include <memory>

#include "door/core/context.h"
#include "door/startup/call_end.h"
#include "door/startup/door_handlers.h"
#include "door/startup/early_phase.h"
#include "door/startup/lone_option.h"
#include "door/startup/start_session.h"
#include "door/terminal/local_screen.h"

namespace kavel {

int DoorMain(int argc, char** argv) {
  if (auto text = LoneOptionText({argv + (argc > 0 ? 1 : 0), argv + argc})) {
    std::fwrite(text->data(), 1, text->size(), stdout);
    return 0;
  }
  auto ctx = std::make_unique<Context>();
  InstallDoorHandlers(*ctx);
  int code = 0;
  const std::optional<int> ended = RunToCallEnd(*ctx, [&] {
    RunEarlyPhase(*ctx, argc, argv);
    StartSession(*ctx);
    // The runner needs no swap hooks here: it gives up and takes back the
    // screen, the log and the line around each program by itself.
    code = RunMainMenu(*ctx);
  });
  if (ended) code = *ended;
  EndLocalScreen(*ctx);
  return code;
}

}  // namespace kavel
