/*
 * Claims a node for the length of a run by holding a lock file, and words the messages for a node
 * that is taken. HoldNode first tries a lock handed down by the front end, then asks for the lock
 * itself; either way it ends up in ctx.nodeLock. A prepack run that finds the node in use polls
 * until its limit, while other runs end at once. HoldNode returns only when the node is held,
 * since its other ways out are fatal errors.
 */
#include "door/startup/node_lock.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <system_error>
#include <thread>

#include "door/core/context.h"
#include "door/core/fatal_error.h"
#include "door/records/text_helpers.h"
#include "door/terminal/activity_log.h"
#include "door/terminal/output.h"
#include "platform/dos.h"
#include "platform/run_lock.h"

namespace kavel {

namespace {

// At the default limit of 900 seconds this comes to about 4500 tries at most.
constexpr auto NodePollInterval = std::chrono::milliseconds(200);

// PrepackMode is tested first, so a prepack run is named by its command whatever HostStarted says.
std::string RunKind(const Session& s) {
  if (s.PrepackMode) {
    if (s.PrepackCommand == 'D') return "prepack download";
    if (s.PrepackCommand == 'U') return "prepack upload";
    return "prepack run";
  }
  return s.HostStarted ? "host-started call" : "local logon";
}

// An empty holder means the lock is held but no record could be had from the file, which is put
// down to a run that has not written it yet.
std::string InUseText(const Context& ctx, const std::string& holder) {
  return "Node " + std::to_string(ctx.session.Host.NodeNumber) + " is in use [" +
         (holder.empty() ? std::string("by a run that is just starting") : holder) + "]";
}

// `err` is the errno read right after the failed call; building the texts here could change the
// global one.
[[noreturn]] void CannotLock(Context& ctx, const std::string& workDir, const std::string& lockPath, dos::Result e,
                             int err) {
  // A drive without a mapping explains the failure by itself, so its note replaces the path and
  // error facts.
  std::string note = dos::UnmappedDriveNote(lockPath);
  FatalError(ctx, "Cannot access work directory [" + workDir + "]",
             FatalFacts{note.empty() ? lockPath + ": " + dos::ErrorFacts(lockPath, e, err) : "", note});
}

// The lock the front end handed down, taken over; false when there is none
// or it is not this node's (the run then takes the lock as any run does).
bool TakeHandedLock(Context& ctx, const std::string& lockPath) {
  const char* v = std::getenv(NodeLockFdVariable);
  if (!v || !*v) return false;
  char* end = nullptr;
  const long fd = std::strtol(v, &end, 10);
  unsetenv(NodeLockFdVariable);  // not for the programs the door runs
  // Refuses trailing characters ("7x" stops at the x) and descriptors 0 to 2, the standard
  // streams.
  if (*end != '\0' || fd < 3 || fd > 65535) return false;
  if (dos::AdoptRunLock(static_cast<int>(fd), lockPath, NodeHolderRecord(ctx), ctx.nodeLock).Ok()) return true;
  WriteLog(ctx, "The node lock handed down is not the lock of " + lockPath);
  // Closed so that a descriptor of no use to this run does not stay open; false then sends
  // HoldNode on to take the lock itself.
  close(static_cast<int>(fd));
  return false;
}

}  // namespace

// Built anew for each try, so after a wait "since" gives the time of the try that got the lock,
// not when the waiting began.
std::string NodeHolderRecord(const Context& ctx) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char since[32];
  std::strftime(since, sizeof since, "%Y-%m-%d %H:%M:%S", &local);
  return RunKind(ctx.session) + ", pid " + std::to_string(getpid()) + ", since " + since;
}

// "60" and "+60" give 60, "-0" gives 0; "5m" and "-5" fall back to 900 with a Problem, and "90000"
// is cut to 86400 with one. Null or empty gives 900 and no Problem.
NodeWait ReadNodeWait(const char* value) {
  NodeWait wait;
  if (!value || !*value) return wait;
  const std::string_view text(value);
  const bool negative = text.front() == '-';
  const std::string_view digits = text.substr(negative || text.front() == '+' ? 1 : 0);
  const std::string named = std::string(NodeWaitVariable) + " [" + std::string(text) + "] ";
  const std::string fallBack = " - using the default, " + std::to_string(DefaultNodeWaitSeconds) + " seconds";
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    wait.Problem = named + "is not a number of seconds" + fallBack;
    return wait;
  }
  // A number too long for 64 bits is as much "more than a day" as any.
  uint64_t n = 0;
  const std::errc error = std::from_chars(digits.data(), digits.data() + digits.size(), n).ec;
  // Comes before the upper limit test, so that a negative number too long for 64 bits is reported
  // as below 0.
  if (negative && (error != std::errc() || n != 0)) {
    wait.Problem = named + "is below 0" + fallBack;
  } else if (error != std::errc() || n > static_cast<uint64_t>(LongestNodeWaitSeconds)) {
    wait.Seconds = LongestNodeWaitSeconds;
    wait.Problem = named + "is more than a day - using " + std::to_string(LongestNodeWaitSeconds) + " seconds";
  } else {
    wait.Seconds = static_cast<int>(n);
  }
  return wait;
}

void HoldNode(Context& ctx, const std::string& workDir) {
  const std::string lockPath = ChangeExtension(workDir, ".LCK");
  // Other runs never wait, so for them the variable is not read and cannot cause a warning.
  const NodeWait wait = ctx.session.PrepackMode ? ReadNodeWait(std::getenv(NodeWaitVariable)) : NodeWait{};
  if (!wait.Problem.empty()) {
    // Said on every run, not only when it comes to waiting.
    SendText(ctx, "\r\nWARNING: " + wait.Problem + "\r\n");
    WriteLog(ctx, "WARNING: " + wait.Problem);
  }
  if (TakeHandedLock(ctx, lockPath)) return;
  std::string holder;
  dos::Result e = dos::TakeRunLock(lockPath, NodeHolderRecord(ctx), ctx.nodeLock, holder);
  if (e.Ok()) return;
  // Only LockViolation means that another run holds the node; waiting would not cure other errors.
  if (e != dos::LockViolation) CannotLock(ctx, workDir, lockPath, e, errno);
  if (!ctx.session.PrepackMode) FatalError(ctx, InUseText(ctx, holder));

  const int limit = wait.Seconds;
  const std::string waiting = InUseText(ctx, holder) + ": waiting up to " + std::to_string(limit) + " seconds";
  SendText(ctx, "\r\n" + waiting + "\r\n");
  WriteLog(ctx, waiting);
  // The steady clock keeps the limit true when the system time is changed. With a limit of 0 the
  // loop is not entered, and the try above was the only one.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit);
  for (auto now = std::chrono::steady_clock::now(); now < deadline; now = std::chrono::steady_clock::now()) {
    // The last try falls on the deadline, not a poll interval past it.
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(NodePollInterval, deadline - now));
    // `holder` is passed again on each try, so the closing message can name a later run than the
    // waiting line did.
    e = dos::TakeRunLock(lockPath, NodeHolderRecord(ctx), ctx.nodeLock, holder);
    if (e.Ok()) {
      WriteLog(ctx, "Node " + std::to_string(ctx.session.Host.NodeNumber) + " is free");
      return;
    }
    if (e != dos::LockViolation) CannotLock(ctx, workDir, lockPath, e, errno);
  }
  FatalError(ctx, InUseText(ctx, holder) + " - waited " + std::to_string(limit) + " seconds");
}

}  // namespace kavel
