// KVCONV: the control-file converter.
#include <unistd.h>

#include <ctime>
#include <iostream>

#include "tools/kvconv/kvconv.h"

int main() {
  kavel::ToolConsole con(std::cin, std::cout, isatty(STDOUT_FILENO) != 0);
  return kavel::RunKvConv(con, std::time(nullptr));
}
