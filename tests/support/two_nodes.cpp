#include "tests/support/two_nodes.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kavel::test {

std::vector<int> RunTwoNodes(const std::function<int(int)>& work) {
  int gate[2];
  EXPECT_EQ(pipe(gate), 0);
  std::vector<pid_t> children;
  for (int node = 0; node < 2; ++node) {
    pid_t pid = fork();
    if (pid == 0) {
      close(gate[1]);
      char byte;
      ssize_t ignored = read(gate[0], &byte, 1);  // returns when the gate closes
      (void)ignored;
      int rc = 3;
      try {
        rc = work(node);
      } catch (...) {
        rc = 2;
      }
      _exit(rc);
    }
    children.push_back(pid);
  }
  close(gate[0]);
  close(gate[1]);
  std::vector<int> codes;
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }
  return codes;
}

}  // namespace kavel::test
