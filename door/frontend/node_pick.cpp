/*
 * Finds a node for the call by going through the configured directories in order. Each one's
 * GT.CNF gives the node number, the number gives the lock's path, and the first lock that can be
 * taken decides.
 */
#include "door/frontend/node_pick.h"

#include <cerrno>

#include "door/core/context.h"
#include "door/core/fatal_error.h"
#include "door/records/text_helpers.h"
#include "door/startup/host_config_file.h"
#include "platform/dos.h"

namespace kavel {

namespace {

// GT.CNF of one node: its number and port; false when it cannot be read.
bool ReadNodeConfig(const std::string& hostDir, uint8_t& node, uint8_t& port, std::string& why) {
  Context ctx;
  ctx.session.HostDir = hostDir;
  try {
    ReadHostConfig(ctx);
  } catch (const DoorExit&) {
    why = "GT.CNF cannot be read in " + hostDir;
    return false;
  } catch (const FatalErrorRaised& e) {
    why = e.Message;
    return false;
  }
  node = ctx.session.Host.NodeNumber;
  port = ctx.session.Host.ComPort;
  return true;
}

}  // namespace

// Uses only the drive: "d:\x" and node 3 give "D:\KAVEL3.WRK".
std::string NodeWorkDir(const std::string& workDrive, uint8_t node) {
  return UpperText(workDrive.substr(0, 2)) + "\\KAVEL" + std::to_string(node) + ".WRK";
}

// Stands beside the work directory, not in it: "D:\KAVEL3.LCK".
std::string NodeLockPath(const std::string& workDrive, uint8_t node) {
  return ChangeExtension(NodeWorkDir(workDrive, node), ".LCK");
}

std::optional<NodeChoice> PickNode(const std::vector<std::string>& nodes, const std::string& workDrive,
                                   const std::string& record, std::vector<NodeProblem>& problems) {
  for (const std::string& dir : nodes) {
    NodeChoice choice;
    choice.HostDir = dir;
    std::string why;
    if (!ReadNodeConfig(dir, choice.Node, choice.ComPort, why)) {
      problems.push_back({dir, why});
      continue;
    }
    std::string holder;
    const std::string lockPath = NodeLockPath(workDrive, choice.Node);
    const dos::Result e = dos::TakeRunLock(lockPath, record, choice.Lock, holder);
    // The lock travels with the choice, so the node stays claimed after the return.
    if (e.Ok()) return choice;
    // A lock held elsewhere is just a busy node and is not reported as a problem.
    if (e != dos::LockViolation)
      problems.push_back({dir, "node " + std::to_string(choice.Node) + ": " + dos::ErrorFacts(lockPath, e, errno)});
  }
  return std::nullopt;
}

}  // namespace kavel
