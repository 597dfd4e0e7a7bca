#include "door/startup/door_main.h"

#include <cstdio>
#include <memory>
#include <string_view>

#include "door/core/context.h"
#include "door/core/fatal_error.h"
#include "door/startup/door_handlers.h"
#include "door/startup/early_phase.h"
#include "door/startup/lone_option.h"
#include "door/startup/main_menu.h"
#include "door/startup/setup_check.h"
#include "door/startup/start_session.h"
#include "door/terminal/output.h"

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
  try {
    RunEarlyPhase(*ctx, argc, argv);
    StartSession(*ctx);
    // The runner needs no swap hooks here: it gives up and takes back the
    // screen, the log and the line around each program by itself.
    MainMenu(*ctx);
  } catch (const DoorExit& e) {
    code = e.code;
  }
  EndLocalScreen(*ctx);
  return code;
}

}  // namespace kavel
