// A remote caller on a pseudo-terminal for the transfer tests: the door
// runs start-up and the test's body in a forked copy on the line, the
// caller's side runs lrzsz there.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "door/core/context.h"
#include "door/startup/early_phase.h"
#include "door/startup/start_session.h"
#include "tests/support/caller_harness.h"
#include "tests/support/door_context.h"
#include "tests/support/sending_board.h"
#include "tests/support/standin_run.h"
#include "tests/support/temp_dir.h"

namespace kavel::test {

// What sz sends first (ZRQINIT) and rz answers (ZRINIT): a side starts
// once it sees the other, so nothing it sends is lost to the door.
inline constexpr std::string_view ZmodemStart = "**\x18" "B00";
inline constexpr std::string_view ZmodemReady = "**\x18" "B01";
inline constexpr std::string_view Cancel = "\x18\x18\x18\x18\x18\x18\x18\x18\x18\x18";

// lrzsz's rz purges its input just before it waits for the sender's "OO",
// so now and then a session ends only after rz's three 10-second retries;
// the time-outs here allow for that.
struct Remote : SendingTest {
  CallerHarness caller{CallerHarness::Line::Pty};
  TempDir callerDir;
  const std::string tool = std::string(3000, 'T');

  Remote() {
    board.Drop->Connection = "38400";
    // A file tagged on the board goes with the packet.
    board.AddFile("C:\\FILES\\TOOL.ZIP", tool);
    board.AddFile("C:\\GT\\GT_TAG.LST", "00003000 C:\\FILES\\TOOL.ZIP\r\n");
    board.Host.UploadDir = "C:\\UPLOADS";
  }

  // The door in a forked copy: start-up, then `body`.
  void StartDoor(std::function<void(Context&)> body) { StartDoor(caller, std::move(body)); }
  void StartDoor(CallerHarness& line, std::function<void(Context&)> body) {
    WriteBoard();
    PassEnv(line);
    line.StartFunction([body] {
      kavel::test::DoorContext ctx;
      ctx.terminal.FatalPauseMs = 0;
      return RunToCallEnd(ctx, [&] {
               StartSession(ctx, RunEarlyPhase(ctx, std::vector<std::string>{".", "D:"}));
               body(ctx);
             }).value_or(0);
    });
  }
  // The caller's side of a Z-modem download.
  int Receive() { return caller.RunOnLine({"rz", "-b"}, callerDir.path(), 60000); }
  int WaitDoor() {
    int code = -1;
    EXPECT_TRUE(caller.WaitExit(60000, code)) << caller.Received();
    return code;
  }
  // The door's activity log of node 2 and the host's GT.LOG.
  std::string DoorLog() const {
    std::string path = HostFile("KAVEL2.LOG");
    return Exists(path) ? ReadFile(path) : std::string();
  }
  std::string GtLog() const {
    std::string path = HostFile("GT.LOG");
    return Exists(path) ? ReadFile(path) : std::string();
  }
  std::string Unzipped(const std::string& archive) {
    TempDir into;
    EXPECT_EQ(RunIn(into.path(), {"/usr/bin/unzip", "-qq", archive}), 0);
    std::string names;
    for (const std::string& n : FileNames(into.path())) names += n + " ";
    return names;
  }
  // The caller's state in the board's files.
  struct Snapshot {
    uint16_t lastRead;
    std::string hostUser, control;
    bool operator==(const Snapshot&) const = default;
  };
  Snapshot Now() const { return {CallerLastRead(), HostUserBytes(), ControlFileBytes()}; }
  // A receiving program that gives up after a second, while the caller's
  // side may go on sending.
  static constexpr const char* DyingReceiver = "C:\\DYING";
  void WriteDyingReceiver() {
    const std::string path = root / "DYING";
    WriteFile(path, "#!/bin/sh\nsleep 1\nexit 1\n");
    chmod(path.c_str(), 0755);
  }
  // The stream of a sender that does not know the receiver is gone,
  // full of menu letters.
  void SendLeftovers() { caller.Send("CSHDLNUR\r"); }
  // The caller hangs up once the transfer program's handshake is on the
  // line; the log tells how the door ended the call.
  std::string HangUpDuringTransfer(std::string_view handshake) {
    EXPECT_TRUE(caller.WaitFor(handshake, 30000)) << caller.Received() << caller.Errors();
    caller.HangUp();
    WaitDoor();
    return DoorLog();
  }
};

}  // namespace kavel::test
