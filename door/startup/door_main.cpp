#include "door/startup/door_main.h"

#include <memory>

#include "door/startup/context.h"
#include "door/startup/early_phase.h"
#include "door/terminal/fatal_error.h"

namespace kavel {

int DoorMain(int argc, char** argv) {
  auto ctx = std::make_unique<Context>();
  try {
    RunEarlyPhase(*ctx, argc, argv);
    // The session phase (StartSession, start_session.h) and the main menu
    // follow here once they exist; until then the run ends after the early
    // phase.
    return 0;
  } catch (const DoorExit& e) {
    return e.code;
  }
}

}  // namespace kavel
