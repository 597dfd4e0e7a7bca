// The node's lock: a run holds its node from before it makes or empties
// the node's work directory until it ends, so that a second run on the
// node (a cron prepack during a call, two prepack runs for one caller)
// never empties the directory under the first. The lock file sits beside
// the work directory (D:\KAVEL2.LCK for D:\KAVEL2.WRK) and records the
// run that holds it.
#pragma once

#include <string>

namespace kavel {

struct Context;

// How long a prepack run waits for its node by default and at most, and
// the variable that sets it (seconds).
inline constexpr int DefaultNodeWaitSeconds = 900;
inline constexpr int LongestNodeWaitSeconds = 24 * 3600;
inline constexpr const char* NodeWaitVariable = "KAVEL_NODE_WAIT";
// The descriptor of the node's lock that the logon front end took for
// this run (kvcall): the run holds its node through it from the start.
inline constexpr const char* NodeLockFdVariable = "KAVEL_NODE_LOCK_FD";

// Takes the node of the work directory `workDir` for this run. A prepack
// run whose node is in use waits for it up to the limit (and names a
// limit it cannot use as set, whether it waits or not); any other run, and
// a prepack run whose wait ran out, ends with the fatal error "Node N is
// in use [what holds it]". A lock file that cannot be made is "Cannot
// access work directory".
void HoldNode(Context& ctx, const std::string& workDir);

// What this run records in the lock file: its kind, pid and start.
std::string NodeHolderRecord(const Context& ctx);

// The wait limit of a prepack run, from NodeWaitVariable's value (null
// when unset).
struct NodeWait {
  int Seconds = DefaultNodeWaitSeconds;
  // Why the value is not used as set, with what is used instead; empty
  // when it is (or is unset).
  std::string Problem;
};
NodeWait ReadNodeWait(const char* value);

}  // namespace kavel
