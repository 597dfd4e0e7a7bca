// DIRFIX: the host's message directory without the door's additions.
#include <iostream>

#include "tools/dirfix/dirfix.h"

int main() { return kavel::RunDirfix(std::cout); }
