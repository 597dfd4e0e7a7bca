#include "door/startup/node_lock.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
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

constexpr auto NodePollInterval = std::chrono::milliseconds(200);

std::string RunKind(const Session& s) {
  if (s.PrepackMode) {
    if (s.PrepackCommand == 'D') return "prepack download";
    if (s.PrepackCommand == 'U') return "prepack upload";
    return "prepack run";
  }
  return s.HostStarted ? "host-started call" : "local logon";
}

std::string InUseText(const Context& ctx, const std::string& holder) {
  return "Node " + std::to_string(ctx.session.Host.NodeNumber) + " is in use [" +
         (holder.empty() ? std::string("by a run that is just starting") : holder) + "]";
}

[[noreturn]] void CannotLock(Context& ctx, const std::string& workDir, const std::string& lockPath, uint16_t e,
                             int err) {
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
  if (*end != '\0' || fd < 3 || fd > 65535) return false;
  if (dos::AdoptRunLock(static_cast<int>(fd), lockPath, NodeHolderRecord(ctx), ctx.nodeLock) == 0) return true;
  WriteLog(ctx, "The node lock handed down is not the lock of " + lockPath);
  close(static_cast<int>(fd));
  return false;
}

}  // namespace

std::string NodeHolderRecord(const Context& ctx) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char since[32];
  std::strftime(since, sizeof since, "%Y-%m-%d %H:%M:%S", &local);
  return RunKind(ctx.session) + ", pid " + std::to_string(getpid()) + ", since " + since;
}

int NodeWaitSeconds() {
  const char* v = std::getenv(NodeWaitVariable);
  if (!v || !*v) return DefaultNodeWaitSeconds;
  char* end = nullptr;
  long n = std::strtol(v, &end, 10);
  if (*end != '\0' || n < 0 || n > 24 * 3600) return DefaultNodeWaitSeconds;
  return static_cast<int>(n);
}

void HoldNode(Context& ctx, const std::string& workDir) {
  const std::string lockPath = ChangeExtension(workDir, ".LCK");
  if (TakeHandedLock(ctx, lockPath)) return;
  std::string holder;
  uint16_t e = dos::TakeRunLock(lockPath, NodeHolderRecord(ctx), ctx.nodeLock, holder);
  if (e == 0) return;
  if (e != dos::LockViolation) CannotLock(ctx, workDir, lockPath, e, errno);
  if (!ctx.session.PrepackMode) FatalError(ctx, InUseText(ctx, holder));

  const int limit = NodeWaitSeconds();
  const std::string waiting = InUseText(ctx, holder) + ": waiting up to " + std::to_string(limit) + " seconds";
  SendText(ctx, "\r\n" + waiting + "\r\n");
  WriteLog(ctx, waiting);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit);
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(NodePollInterval);
    e = dos::TakeRunLock(lockPath, NodeHolderRecord(ctx), ctx.nodeLock, holder);
    if (e == 0) {
      WriteLog(ctx, "Node " + std::to_string(ctx.session.Host.NodeNumber) + " is free");
      return;
    }
    if (e != dos::LockViolation) CannotLock(ctx, workDir, lockPath, e, errno);
  }
  FatalError(ctx, InUseText(ctx, holder) + " - waited " + std::to_string(limit) + " seconds");
}

}  // namespace kavel
