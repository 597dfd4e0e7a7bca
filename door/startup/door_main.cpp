#include "door/startup/door_main.h"

#include <memory>

#include "door/startup/context.h"
#include "door/terminal/fatal_error.h"

namespace kavel {

int DoorMain(int argc, char** argv) {
  (void)argc;
  (void)argv;
  auto ctx = std::make_unique<Context>();
  try {
    return 0;
  } catch (const DoorExit& e) {
    return e.code;
  }
}

}  // namespace kavel
