// Two nodes of a board working at the same moment: forked processes
// released together through a pipe.
#pragma once

#include <functional>
#include <vector>

namespace kavel::test {

// Runs `work(node)` for nodes 0 and 1 in two child processes released
// together; returns their exit codes (0 = the work succeeded, 2 = it threw,
// 128 + n = killed by signal n).
std::vector<int> RunTwoNodes(const std::function<int(int)>& work);

}  // namespace kavel::test
