// The door's program entry: runs the start-up phases and the main menu and
// returns the exit code.
#pragma once

namespace kavel {

int DoorMain(int argc, char** argv);

}  // namespace kavel
