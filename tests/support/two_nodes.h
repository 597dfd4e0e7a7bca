// Nodes of a board working at the same moment: forked processes released
// together through a pipe.
#pragma once

#include <functional>
#include <vector>

namespace kavel::test {

// Runs `work(node)` for nodes 0 and 1 in two child processes released
// together; returns their exit codes (0 = the work succeeded, 2 = it threw,
// 128 + n = killed by signal n).
std::vector<int> RunTwoNodes(const std::function<int(int)>& work);
// The same for nodes 0 to count - 1.
std::vector<int> RunNodes(int count, const std::function<int(int)>& work);

// One node working beside the test's own process, from construction until
// Wait (or destruction) collects its exit code, coded as above.
class NodeProcess {
 public:
  explicit NodeProcess(const std::function<int()>& work);
  ~NodeProcess();
  NodeProcess(const NodeProcess&) = delete;
  NodeProcess& operator=(const NodeProcess&) = delete;
  int Wait();

 private:
  int pid_ = -1;
  int code_ = -1;
};

}  // namespace kavel::test
