// The DSZ stand-in: its reading of the door's command tails, and transfers
// with the real lrzsz on the caller's side of a socket pair or a pty.
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos.h"
#include "standins/common.h"
#include "standins/dsz_command.h"
#include "tests/support/mapped_drive.h"
#include "tests/support/standin_run.h"
#include "tests/support/temp_dir.h"

namespace kavel::test {
namespace {

using standin::DszCommand;
using standin::LrzszCall;

std::vector<std::string> Words(const std::string& tail) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < tail.size()) {
    size_t end = tail.find(' ', i);
    if (end == std::string::npos) end = tail.size();
    if (end > i) out.push_back(tail.substr(i, end - i));
    i = end + 1;
  }
  return out;
}

TEST(DszTailTest, DoorCommandLinesBecomeLrzszCalls) {
  struct Case {
    const char* tail;
    int port;
    const char* program;
    std::vector<std::string> options;
    std::vector<std::string> files;
  } cases[] = {
      {"portx 03F8,4 sp 38400 es 0 14400 ha bo sz -m -S @C:KAVEL.LST", 1, "sz", {}, {"@C:KAVEL.LST"}},
      {"port 1 sp 38400 es 0 14400 ha bo sx -S NONAME.QWK", 1, "sx", {}, {"NONAME.QWK"}},
      {"port 2 sp 19200 es 0 14400 ha sl sx -k -S NONAME.QWK", 2, "sx", {"-k"}, {"NONAME.QWK"}},
      {"portx 02E8,5 sp 9600 es 0 9600 ha bo sb -g -S @D:KAVEL.LST", 4, "sb", {}, {"@D:KAVEL.LST"}},
      {"port 3 sp 38400 es 0 14400 ha bo rz -m NONAME.REP", 3, "rz", {}, {"NONAME.REP"}},
      {"port 1 sp 38400 es 0 14400 ha bo rb -g NONAME.REP", 1, "rb", {}, {"NONAME.REP"}},
      {"port 1 sp 38400 es 0 14400 ha bo rc NONAME.REP", 1, "rx", {"-c"}, {"NONAME.REP"}},
      {"port 1 sp 38400 es 0 14400 ha bo rx NONAME.PTR", 1, "rx", {}, {"NONAME.PTR"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    DszCommand dsz = standin::ParseDszTail(Words(c.tail));
    ASSERT_EQ(dsz.error, "");
    EXPECT_EQ(dsz.port, c.port);
    EXPECT_EQ(dsz.files, c.files);
    LrzszCall call = standin::MapToLrzsz(dsz);
    EXPECT_EQ(call.program, c.program);
    EXPECT_EQ(call.options, c.options);
    EXPECT_EQ(call.sends, c.tail[std::string(c.tail).find(" ha ") + 7] == 's');
  }
}

TEST(DszTailTest, TailsItCannotServeAreErrors) {
  for (const char* tail : {"portx 0100,5 sp 38400 es 0 14400 ha bo sz -S X", "port 5 sz X",
                           "port 1 sp 38400 es 0 14400 ha bo", "port 1 hs X", "port 1 zz X"}) {
    SCOPED_TRACE(tail);
    EXPECT_NE(standin::ParseDszTail(Words(tail)).error, "");
  }
}

TEST(DszTailTest, ListFileOnADriveIsInTheCurrentDirectory) {
  MappedDrive c('C');
  c.Write("KAVEL.LST", "wrong list\r\n");  // the drive's root: not this one
  c.Write("GT/FILES/TAGGED.ZIP", "t");
  c.Write("WORK/KAVEL.LST", "NONAME.QWK\r\nC:\\GT\\FILES\\TAGGED.ZIP\r\n\r\n");
  ASSERT_EQ(chdir((c / "WORK").c_str()), 0);
  std::vector<std::string> names;
  ASSERT_TRUE(standin::ReadListFile("@C:KAVEL.LST", names));
  EXPECT_EQ(names, (std::vector<std::string>{"NONAME.QWK", "C:\\GT\\FILES\\TAGGED.ZIP"}));
  names.clear();
  ASSERT_TRUE(standin::ReadListFile("@C:\\WORK\\KAVEL.LST", names));
  EXPECT_EQ(names.size(), 2u);
  EXPECT_FALSE(standin::ReadListFile("@C:NOLIST.LST", names));
}

// Runs gsz in `dir` with its line on `doorEnd` (named by DOS_COM1) and the
// caller's lrzsz program in `callerDir` on `callerEnd`; both exit codes.
struct TransferResult {
  int door = -2, caller = -2;
};
TransferResult Transfer(const std::string& dir, const std::string& dosCom, const std::string& tail,
                        const std::string& callerDir, std::vector<std::string> callerArgv,
                        int callerEnd) {
  setenv("DOS_COM1", dosCom.c_str(), 1);
  std::vector<std::string> gsz = {BinProgram("gsz")};
  for (const std::string& w : Words(tail)) gsz.push_back(w);
  pid_t door = Spawn(dir, gsz);
  pid_t caller = Spawn(callerDir, callerArgv, callerEnd, callerEnd);
  TransferResult r;
  r.door = WaitChild(door, 60000);
  r.caller = WaitChild(caller, 15000);
  unsetenv("DOS_COM1");
  return r;
}

// A pseudo-terminal whose door's side is raw, as the door leaves its line,
// so that nothing echoes once a receiver has put the host's settings back.
struct RawPty {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  int slave = -1;
  std::string slavePath;
  RawPty() {
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    slavePath = ptsname(master);
    slave = open(slavePath.c_str(), O_RDWR | O_NOCTTY);
    termios raw;
    if (slave < 0 || tcgetattr(slave, &raw) != 0) return;
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
  }
  ~RawPty() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  bool Ready() const { return slave >= 0; }
};

std::string Lrzsz(const std::string& name) {
  std::string path = standin::FindTool(name);
  EXPECT_NE(path, "") << name << " is not installed";
  return path;
}

TEST(GszTest, SendsTheListOverASocketToRz) {
  MappedDrive c('C');
  std::string packet(70000, '\0');
  for (size_t i = 0; i < packet.size(); ++i) packet[i] = static_cast<char>(i * 7);
  c.Write("WORK/NONAME.QWK", packet);
  c.Write("GT/FILES/TAGGED.ZIP", "a tagged file");
  c.Write("WORK/KAVEL.LST", "NONAME.QWK\r\nC:\\GT\\FILES\\TAGGED.ZIP\r\n");
  TempDir caller;

  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  fcntl(sv[1], F_SETFD, FD_CLOEXEC);
  TransferResult r = Transfer(c / "WORK", "fd:" + std::to_string(sv[0]),
                              "portx 03F8,4 sp 38400 es 0 14400 ha bo sz -m -S @C:KAVEL.LST",
                              caller.path(), {Lrzsz("rz"), "-y"}, sv[1]);
  close(sv[0]);
  close(sv[1]);
  EXPECT_EQ(r.door, 0);
  EXPECT_EQ(r.caller, 0);
  EXPECT_EQ(ReadFile(caller / "NONAME.QWK"), packet);
  EXPECT_EQ(ReadFile(caller / "TAGGED.ZIP"), "a tagged file");
}

TEST(GszTest, AMissingFileOfTheListFailsTheTransfer) {
  TempDir work;
  WriteFile(work / "NONAME.QWK", "packet");
  WriteFile(work / "KAVEL.LST", "NONAME.QWK\r\n/no/such/TAGGED.ZIP\r\n");
  TempDir caller;
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  fcntl(sv[1], F_SETFD, FD_CLOEXEC);
  TransferResult r = Transfer(work.path(), "fd:" + std::to_string(sv[0]),
                              "port 1 sp 38400 es 0 14400 ha bo sz -m -S @C:KAVEL.LST",
                              caller.path(), {Lrzsz("rz"), "-y"}, sv[1]);
  close(sv[0]);
  close(sv[1]);
  EXPECT_NE(r.door, 0);
  EXPECT_NE(r.door, -1);
}

// The caller uploads through a pseudo-terminal, the door's line named by
// its device path.
TEST(GszTest, ReceivesFromSzThroughAPty) {
  struct Case {
    const char* tail;
    std::vector<std::string> sender;
  } cases[] = {
      {"port 1 sp 38400 es 0 14400 ha bo rz -m NONAME.REP", {Lrzsz("sz")}},
      {"port 1 sp 38400 es 0 14400 ha bo rb NONAME.REP", {Lrzsz("sb")}},
      {"port 1 sp 38400 es 0 14400 ha bo rc NONAME.REP", {Lrzsz("sx"), "-k"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    TempDir work, caller;
    std::string rep = "PK" + std::string(3000, 'r');
    WriteFile(caller / "NONAME.REP", rep);
    RawPty pty;
    ASSERT_TRUE(pty.Ready());
    std::vector<std::string> sender = c.sender;
    sender.push_back("NONAME.REP");
    TransferResult r = Transfer(work.path(), pty.slavePath, c.tail, caller.path(), sender, pty.master);
    // The receiver's last acknowledgement reaches the sender, which ends
    // at once instead of sending its last block again.
    EXPECT_EQ(r.door, 0);
    EXPECT_EQ(r.caller, 0);
    // X-modem pads the last block; the name comes from the command line.
    std::vector<std::string> files = standin::RegularFiles(work.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(standin::SameName(files[0], "NONAME.REP")) << files[0];
    std::string got = ReadFile(work / files[0]);
    EXPECT_EQ(got.substr(0, rep.size()), rep);
  }
}

// A receiver that writes its last word and then flushes the line's
// queues, as lrzsz does on a tty when it exits: on a pseudo-terminal whose
// other end has not read it yet, that word would be gone.
TEST(GszTest, AReceiversLastWordOutlivesItsFlushOfTheLine) {
  TempDir work, tools;
  WriteFile(tools / "rb", "#!/usr/bin/python3\nimport os, sys, termios\nos.write(1, b'\\x06')\n"
                           "if os.isatty(0):\n    termios.tcflush(0, termios.TCIOFLUSH)\n");
  chmod((tools / "rb").c_str(), 0755);
  const char* path = getenv("PATH");
  const std::string savedPath = path ? path : "";
  setenv("PATH", (tools.path() + ":" + savedPath).c_str(), 1);
  RawPty pty;
  ASSERT_TRUE(pty.Ready());
  setenv("DOS_COM1", pty.slavePath.c_str(), 1);
  // Nothing reads the caller's end until the stand-in has ended.
  const int code = RunIn(work.path(), {BinProgram("gsz"), "port", "1", "rb", "NONAME.REP"});
  unsetenv("DOS_COM1");
  setenv("PATH", savedPath.c_str(), 1);
  EXPECT_EQ(code, 0);
  fcntl(pty.master, F_SETFL, O_NONBLOCK);
  char got[16];
  const ssize_t n = read(pty.master, got, sizeof got);
  EXPECT_EQ(std::string(got, n > 0 ? static_cast<size_t>(n) : 0), "\x06");
}

TEST(GszTest, ALineThatIsNotThereFails) {
  TempDir work;
  WriteFile(work / "NONAME.QWK", "packet");
  setenv("DOS_COM2", "fd:999", 1);
  int code = RunIn(work.path(), {BinProgram("gsz"), "port", "2", "sx", "-S", "NONAME.QWK"});
  unsetenv("DOS_COM2");
  EXPECT_NE(code, 0);
  EXPECT_NE(code, -1);
}

}  // namespace
}  // namespace kavel::test
