/*
 * Passes the command line to DoorMain and returns its exit code.
 */
#include "door/startup/door_main.h"

int main(int argc, char** argv) { return kavel::DoorMain(argc, argv); }
