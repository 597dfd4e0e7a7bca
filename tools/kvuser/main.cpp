// KVUSER: the sysop's editor of the door's KAVEL.CTL.
#include "tools/kvuser/kvuser_screen.h"

int main() { return kavel::RunKvUser(); }
