/*
 * Runs test work in forked children and turns each child's wait status into a single exit code.
 * RunNodes holds its children at a pipe until the last one is forked, then collects the codes in
 * node order, while NodeProcess lets its one child start at once.
 */
#include "tests/support/two_nodes.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kavel::test {

namespace {

int ExitCode(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

NodeProcess::NodeProcess(const std::function<int()>& work) {
  pid_ = fork();
  if (pid_ == 0) {
    int rc = 3;
    try {
      rc = work();
    } catch (...) {
      rc = 2;
    }
    _exit(rc);
  }
}

NodeProcess::~NodeProcess() { Wait(); }

int NodeProcess::Wait() {
  if (pid_ > 0) code_ = ExitCode(pid_);
  // Forgetting the pid lets a second Wait, such as the destructor's, return the kept code without
  // reaping again.
  pid_ = -1;
  return code_;
}

std::vector<int> RunTwoNodes(const std::function<int(int)>& work) { return RunNodes(2, work); }

std::vector<int> RunNodes(int count, const std::function<int(int)>& work) {
  int gate[2];
  EXPECT_EQ(pipe(gate), 0);
  std::vector<pid_t> children;
  for (int node = 0; node < count; ++node) {
    pid_t pid = fork();
    if (pid == 0) {
      // The child must drop its own copy of the write end, or its read below would never see the
      // pipe close.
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
  for (pid_t pid : children) codes.push_back(ExitCode(pid));
  return codes;
}

}  // namespace kavel::test
