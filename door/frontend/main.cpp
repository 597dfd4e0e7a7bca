// KVCALL's program entry.
#include <string>
#include <vector>

#include "door/frontend/kvcall.h"

// Passes the arguments on as strings, the program's name included.
int main(int argc, char** argv) { return kavel::RunKvCall(std::vector<std::string>(argv, argv + argc)); }
