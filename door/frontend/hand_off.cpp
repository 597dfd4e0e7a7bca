/*
 * Builds the one line of GTUSER.BBS from the logon's values, puts it in the node's directory and
 * runs the door as a child process. The drop file has to be there before RunDoor, which waits for
 * the door to end and then deletes it. The node's lock goes to the child as an inherited
 * descriptor, and the parent gives up its own copy.
 */
#include "door/frontend/hand_off.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "door/data/front_settings.h"
#include "door/records/text_helpers.h"
#include "door/startup/node_lock.h"
#include "platform/dos.h"

namespace kavel {

namespace {

std::string DropFilePath(const std::string& hostDir) { return hostDir + "\\GTUSER.BBS"; }

std::string TwoDigits(unsigned n) { return (n < 10 ? "0" : "") + std::to_string(n); }

}  // namespace

std::string DropFileLine(const DropFileValues& v) {
  std::string name = v.Name;
  // The name always takes two items of the line: a one-word name gets ";" as its second, so the
  // items after it keep their places.
  if (name.find(' ') == std::string::npos) name += " ;";
  const std::string minutes = std::to_string(v.Minutes);
  // The door drops the line's first two characters (the host's node
  // field) and reads the items after them.
  return "1 " + name + " " + (v.Authorities.empty() ? std::string("-") : v.Authorities) + " " + v.Speed + " " +
         (v.Ansi ? "ANSI" : "NOANSI") + " 1 " + minutes + " " + minutes + " " +
         TwoDigits(v.LogonMinute / 60 % 24) + ":" + TwoDigits(v.LogonMinute % 60);
}

bool WriteDropFile(const std::string& hostDir, const DropFileValues& values, std::string& why) {
  std::string native;
  const std::string path = DropFilePath(hostDir);
  if (dos::Result e = dos::ToNative(path, native); e.Failed()) {
    why = path + ": " + dos::ErrorFacts(path, e, errno);
    return false;
  }
  // Written beside the real file and renamed over it, so a reader finds the old file or the whole
  // new one, not half a line.
  const std::string temp = native + ".kvcall";
  const std::string text = DropFileLine(values) + "\r\n";
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0640);
  bool ok = fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  int err = errno;
  // The first failure's errno is the one reported; a close after a failed write must not replace
  // it.
  if (fd >= 0 && close(fd) != 0 && ok) ok = false, err = errno;
  if (ok && rename(temp.c_str(), native.c_str()) != 0) ok = false, err = errno;
  if (!ok) {
    unlink(temp.c_str());
    why = native + ": " + dos::ErrorFacts(path, dos::ErrorFromErrno(err), err);
  }
  return ok;
}

void RemoveDropFile(const std::string& hostDir) {
  (void)dos::DeleteFile(DropFilePath(hostDir));  // gone already changes nothing
}

int RunDoor(const FrontSettings& settings, NodeChoice& node, LineMode mode, int in, int out, int errors) {
  const std::string line = std::string(mode == LineMode::Telnet ? "telnet:" : "") + "stdio";
  const std::string com = "DOS_COM" + std::to_string(node.ComPort);
  const int lockFd = node.Lock.Descriptor();
  std::vector<std::string> args = {settings.Door, settings.Options, settings.WorkDrive};

  pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    // The door's standard input and output are the caller's line; its
    // standard error, the front end's log.
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(errors, STDERR_FILENO);
    // Clears close-on-exec, or the lock's descriptor would be gone once execv succeeds.
    fcntl(lockFd, F_SETFD, 0);
    setenv("GTPATH", node.HostDir.c_str(), 1);
    setenv(com.c_str(), line.c_str(), 1);
    setenv(NodeLockFdVariable, std::to_string(lockFd).c_str(), 1);
    // Ignored signals stay ignored across execv, and RunKvCall ignores both of these.
    signal(SIGHUP, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(settings.Door.c_str(), argv.data());
    _exit(127);
  }
  // The door holds the node now; this side only waits, through the
  // caller's hang-up too, to clear the drop file after it.
  close(node.Lock.Detach());
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  RemoveDropFile(node.HostDir);
  // 127 is the child's sign that execv failed, so it becomes -1. A door killed by signal 9 gives
  // 128 + 9 = 137.
  if (WIFEXITED(status)) return WEXITSTATUS(status) == 127 ? -1 : WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

}  // namespace kavel
