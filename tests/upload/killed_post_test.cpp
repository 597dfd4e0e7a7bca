// A prepack upload of 30 replies killed (SIGKILL) at every write it makes
// into the board's message base, then run again with the same REP: the
// base then holds every reply once, each header with its whole text, and
// is the same byte for byte as after a run that was never killed. The
// kill points are counted by a tracer that stops the built door at each
// system call.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "door/data/message_text.h"
#include "door/records/message_header.h"
#include "tests/support/sending_board.h"
#include "tests/support/standin_run.h"
#include "tests/support/temp_dir.h"

namespace kavel::test {
namespace {

namespace fs = std::filesystem;

constexpr int Replies = 30;

// What the tracer stops at: a system call that writes into an open file.
bool IsWrite(long call) {
  return call == SYS_write || call == SYS_pwrite64 || call == SYS_writev || call == SYS_pwritev ||
         call == SYS_pwritev2 || call == SYS_ftruncate;
}

std::string FdTarget(pid_t pid, long fd) {
  std::error_code e;
  fs::path target = fs::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), e);
  return e ? "" : target.string();
}

struct TracedRun {
  int writes = 0;      // writes into the message base seen
  bool killed = false;
  int code = -1;       // exit code when not killed
};

// Runs the built door, under the tracer unless `base` is empty; with
// `killAt` > 0 it is killed just before its killAt-th write into a file
// below `base` (the write does not happen).
TracedRun RunTraced(const std::vector<std::string>& args, const std::string& base, int killAt,
                    const std::string& output) {
  TracedRun run;
  std::vector<std::string> argv{KAVEL_BIN_DIR "/kavel"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  for (std::string& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    int in = open("/dev/null", O_RDONLY);
    int out = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (in < 0 || out < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    if (!base.empty()) {
      ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
      raise(SIGSTOP);
    }
    execv(cargv[0], cargv.data());
    _exit(127);
  }
  int status = 0;
  if (base.empty()) {
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.code = WEXITSTATUS(status);
    return run;
  }
  if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) {
    ADD_FAILURE() << "the door did not stop for the tracer";
    return run;
  }
  ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  bool entering = true;  // syscall stops alternate: entry, exit
  int signal = 0;
  for (;;) {
    if (ptrace(PTRACE_SYSCALL, pid, nullptr, signal) != 0) break;
    signal = 0;
    if (waitpid(pid, &status, 0) != pid) break;
    if (WIFEXITED(status)) {
      run.code = WEXITSTATUS(status);
      break;
    }
    if (WIFSIGNALED(status)) {
      run.killed = WTERMSIG(status) == SIGKILL;
      break;
    }
    const int stop = WSTOPSIG(status);
    if (stop != (SIGTRAP | 0x80)) {
      signal = stop == SIGTRAP || stop == SIGSTOP ? 0 : stop;  // the exec's trap, not the door's
      continue;
    }
    if (!entering) {
      entering = true;
      continue;
    }
    entering = false;
#if defined(__x86_64__)
    user_regs_struct regs{};
    ptrace(PTRACE_GETREGS, pid, nullptr, &regs);
    const long call = static_cast<long>(regs.orig_rax);
    const long fd = static_cast<long>(regs.rdi);
#else
    const long call = -1, fd = -1;
#endif
    if (!IsWrite(call) || FdTarget(pid, fd).rfind(base, 0) != 0) continue;
    if (++run.writes == killAt) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      run.killed = true;
      break;
    }
  }
  return run;
}

// The text of message `number` in the conference directory `dir`, read as
// the host reads it: from the line that is its marker up to the next line
// beginning with 0x18 or the end of the file; none when the file or the
// marker is missing.
std::optional<std::string> TextOf(const std::string& dir, uint16_t number) {
  const TextLocation loc = LocateText(number);
  std::string file = dir + "/" + loc.File;
  std::replace(file.begin(), file.end(), '\\', '/');
  if (!Exists(file)) return std::nullopt;
  const std::string bytes = ReadFile(file);
  const std::string marker = loc.Marker + "\r\n";
  for (size_t at = 0; at < bytes.size();) {
    const size_t end = bytes.find('\n', at);
    const size_t next = end == std::string::npos ? bytes.size() : end + 1;
    if (bytes.compare(at, next - at, marker) == 0) {
      size_t stop = next;
      while (stop < bytes.size() && bytes[stop] != '\x18') {
        const size_t lf = bytes.find('\n', stop);
        stop = lf == std::string::npos ? bytes.size() : lf + 1;
      }
      return bytes.substr(next, stop - next);
    }
    at = next;
  }
  return std::nullopt;
}

// Every header of the base with its subject and whole text.
std::map<std::string, std::string> Posts(const std::string& dir) {
  std::map<std::string, std::string> posts;
  const std::string ctl = ReadFile(dir + "/MESSAGE.CTL");
  for (size_t at = MessageHeaderSize; at + MessageHeaderSize <= ctl.size(); at += MessageHeaderSize) {
    MessageHeader h;
    DecodeMessageHeader(reinterpret_cast<const uint8_t*>(ctl.data() + at), h);
    const std::optional<std::string> text = TextOf(dir, static_cast<uint16_t>(h.Number));
    EXPECT_TRUE(text.has_value()) << "message " << h.Number << " (" << h.Subject << ") has no text";
    EXPECT_EQ(posts.count(h.Subject), 0u) << h.Subject << " twice";
    posts[h.Subject] = text.value_or("");
  }
  return posts;
}

// The files of a directory tree, by relative path.
std::map<std::string, std::string> Files(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.is_regular_file()) files[fs::relative(entry.path(), dir).string()] = ReadFile(entry.path().string());
  return files;
}

void CopyTree(const std::string& from, const std::string& to) {
  for (const auto& entry : fs::directory_iterator(to)) fs::remove_all(entry.path());
  fs::copy(from, to, fs::copy_options::recursive);
}

class KilledPost : public SendingTest {
 public:
  KilledPost() { board.Host.UploadDir = "C:\\UPLOADS"; }
};

TEST_F(KilledPost, ARerunAfterAKillAtAnyWriteLeavesEveryHeaderWithItsWholeText) {
#if !defined(__x86_64__)
  GTEST_SKIP() << "the tracer reads x86-64 registers";
#endif
  std::vector<ReplySpec> replies;
  for (int i = 0; i < Replies; ++i) replies.push_back({1, "Reply " + std::to_string(i)});
  board.AddFile("C:\\UPLOADS\\NONAME.REP", MakeZip({{"NONAME.MSG", ReplyPacketFile(replies)}}));
  WriteBoard();
  const std::vector<std::string> args = {".", "D:", "/PU:John", "Doe", "C:\\UPLOADS"};
  const std::string conference = fs::canonical(board.Native(board.FindConference(1)->Dir)).string();
  const std::string repFile = root / "UPLOADS/NONAME.REP";
  TempDir saved;
  const std::string pristine = saved / "board", output = saved / "door.out";
  fs::copy(root.path(), pristine, fs::copy_options::recursive);

  // A run that is never killed: what the base must come to.
  const TracedRun whole = RunTraced(args, conference, 0, output);
  ASSERT_EQ(whole.code, 0) << ReadFile(output);
  const std::map<std::string, std::string> posts = Posts(conference);
  ASSERT_EQ(posts.size(), size_t(Messages + Replies)) << ReadFile(output);
  const std::map<std::string, std::string> base = Files(conference);
  // Each reply writes its text, then its header.
  ASSERT_EQ(whole.writes, 2 * Replies);

  int repaired = 0;
  for (int killAt = 1; killAt <= whole.writes; ++killAt) {
    SCOPED_TRACE("killed before write " + std::to_string(killAt) + " of " + std::to_string(whole.writes));
    CopyTree(pristine, root.path());
    const TracedRun killed = RunTraced(args, conference, killAt, output);
    ASSERT_TRUE(killed.killed) << ReadFile(output);
    // The same REP again, as the caller or the night's run sends it.
    fs::copy_file(pristine + "/UPLOADS/NONAME.REP", repFile, fs::copy_options::overwrite_existing);
    const std::string logBefore = Exists(HostFile("KAVEL2.LOG")) ? ReadFile(HostFile("KAVEL2.LOG")) : "";
    const TracedRun again = RunTraced(args, "", 0, output);
    ASSERT_EQ(again.code, 0) << ReadFile(output);

    EXPECT_EQ(Posts(conference), posts);
    EXPECT_EQ(Files(conference), base);
    const std::string log = ReadFile(HostFile("KAVEL2.LOG")).substr(logBefore.size());
    if (log.find("Removed the text of a post cut short from [C:\\GT\\CONF1\\GTMSGS\\") != std::string::npos)
      ++repaired;
  }
  // Some kills fell between a text and its header: the rerun said it cut
  // those texts off.
  EXPECT_GT(repaired, 0);
}

}  // namespace
}  // namespace kavel::test
