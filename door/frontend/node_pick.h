// The node a front-end caller gets: the first of the sysop's list whose
// node lock (the door's own, beside the node's work directory) is free.
// The lock is taken here and handed down to the door, so that no other
// run, host-started or front-end, can take the node in between.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/run_lock.h"

namespace kavel {

struct NodeChoice {
  std::string HostDir;  // the node's directory (DOS form), its GT.CNF
  uint8_t Node = 0;     // LN of that GT.CNF
  uint8_t ComPort = 1;  // CM
  dos::RunLock Lock;
};

struct NodeProblem {
  std::string HostDir;
  std::string Text;  // for the log: why the node could not be used
};

// Nothing when every node is in use or unusable; `problems` gets the
// nodes that are broken rather than busy.
std::optional<NodeChoice> PickNode(const std::vector<std::string>& nodes, const std::string& workDrive,
                                   const std::string& record, std::vector<NodeProblem>& problems);

// The node's work directory as the door makes it, and its lock file.
std::string NodeWorkDir(const std::string& workDrive, uint8_t node);
std::string NodeLockPath(const std::string& workDrive, uint8_t node);

}  // namespace kavel
