// A remote caller on a pseudo-terminal: the door sends the packet (and a
// tagged file) with Z-modem through the GSZ stand-in, and the caller takes
// it with lrzsz's rz, or cancels; a REP packet comes the other way with sz.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "door/core/context.h"
#include "door/download/messages_dat.h"
#include "door/download/packet_builder.h"
#include "door/startup/early_phase.h"
#include "door/startup/start_session.h"
#include "door/upload/rep_receive.h"
#include "tests/support/door_context.h"
#include "tests/support/sending_board.h"
#include "tests/support/standin_run.h"

namespace kavel::test {
namespace {

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// What sz sends first (ZRQINIT) and rz answers (ZRINIT): a side starts
// once it sees the other, so nothing it sends is lost to the door.
constexpr std::string_view kZmodemStart = "**\x18" "B00";
constexpr std::string_view kZmodemReady = "**\x18" "B01";
constexpr std::string_view kCancel = "\x18\x18\x18\x18\x18\x18\x18\x18\x18\x18";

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
  void StartDoor(std::function<void(Context&)> body) {
    WriteBoard();
    PassEnv(caller);
    caller.StartFunction([body] {
      kavel::test::DoorContext ctx;
      ctx.terminal.FatalPauseMs = 0;
      RunEarlyPhase(ctx, std::vector<std::string>{".", "D:"});
      StartSession(ctx);
      body(ctx);
      return 0;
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
};

TEST_F(Remote, ZmodemDownloadToTheCallerCommitsOnlyAfterTheTransfer) {
  StartDoor([](Context& ctx) { Download(ctx); });
  ASSERT_TRUE(caller.WaitFor("TRANSMIT", 30000)) << caller.Received() << caller.Errors();
  EXPECT_TRUE(Has(caller.Received(), "File selected: NONAME.QWK"));
  EXPECT_TRUE(Has(caller.Received(), "File selected: TOOL.ZIP"));
  ASSERT_TRUE(caller.WaitFor(kZmodemStart, 20000));
  const Snapshot before = Now();
  EXPECT_EQ(before.lastRead, 0);

  EXPECT_EQ(Receive(), 0) << caller.Errors();
  EXPECT_EQ(WaitDoor(), 0) << caller.Transcript() << caller.Errors();

  std::vector<std::string> got = FileNames(callerDir.path());
  ASSERT_EQ(got, (std::vector<std::string>{"NONAME.QWK", "TOOL.ZIP"})) << caller.Transcript();
  EXPECT_EQ(ReadFile(callerDir / "TOOL.ZIP"), tool);
  const std::string qwk = Exists(callerDir / "NONAME.QWK") ? callerDir / "NONAME.QWK" : callerDir / "noname.qwk";
  EXPECT_EQ(Unzipped(qwk), "001.NDX CONTROL.DAT DOOR.ID MESSAGES.DAT NONAME.PTR PERSONAL.NDX ");

  const Snapshot after = Now();
  EXPECT_EQ(after.lastRead, kMessages);
  EXPECT_NE(after.hostUser, before.hostUser);  // the tagged file's K bytes and count
  EXPECT_NE(after.control, before.control);    // the last download and its K bytes
  EXPECT_FALSE(Exists(HostFile("GT_TAG.LST")));
  EXPECT_FALSE(Exists(HostFile("GT_XMIT.LST")));
  std::string log = DoorLog();
  EXPECT_TRUE(Has(log, " bytes of [NONAME.QWK] at ")) << log;
  std::string gt = GtLog();
  EXPECT_TRUE(Has(gt, "   ZMODEM TX: 2 FILES  3000 BYTES  0:00.")) << gt;
  EXPECT_TRUE(Has(gt, "     TOOL.ZIP         3000\r\n")) << gt;
  // The caller's rz may still be reading the line when the door reports the
  // speed and swallow it, so look for it on the door's own screen.
  EXPECT_TRUE(caller.WaitForTranscript("Average transfer speed: ", 5000)) << caller.Transcript();
}

TEST_F(Remote, CancelledTransferCommitsNothingAndTheNextDownloadResends) {
  StartDoor([](Context& ctx) {
    Download(ctx);
    Download(ctx);
  });
  ASSERT_TRUE(caller.WaitFor(kZmodemStart, 30000)) << caller.Received() << caller.Errors();
  const Snapshot before = Now();
  caller.Send(kCancel);

  ASSERT_TRUE(caller.WaitFor("Prepare to receive packet", 60000)) << caller.Received();
  EXPECT_TRUE(Has(caller.Received(), "WARNING: NONAME.QWK file download failed"));
  EXPECT_TRUE(Has(caller.Received(), "Your first download attempt was unsuccessful. "));
  EXPECT_EQ(Now(), before);
  EXPECT_TRUE(Exists(HostFile("GT_TAG.LST")));
  EXPECT_FALSE(Has(GtLog(), "TX:"));
  EXPECT_TRUE(Has(DoorLog(), "Error [")) << DoorLog();
  EXPECT_TRUE(Has(DoorLog(), "] executing [ZMODEM]")) << DoorLog();

  // The same packet again, not a new build, and this time it arrives.
  caller.Consume();
  const size_t resent = caller.Received().size();
  ASSERT_TRUE(caller.WaitFor(kZmodemStart, 30000)) << caller.Received();
  EXPECT_FALSE(Has(caller.Received().substr(resent), "Compressing"));
  EXPECT_EQ(Receive(), 0);
  EXPECT_EQ(WaitDoor(), 0) << caller.Transcript();
  EXPECT_EQ(CallerLastRead(), kMessages);
}

TEST_F(Remote, ZmodemUploadOfAZipRepIsExpandedInTheWorkDirectory) {
  const std::string rep = callerDir / "NONAME.REP";
  std::string msg(QwkBlockSize, ' ');
  msg.replace(0, 6, "NONAME");
  WriteFile(rep, MakeZip({{"NONAME.MSG", msg}, {"NOTE.TXT", "sent along\r\n"}}));
  StartDoor([](Context& ctx) { UploadPacket(ctx, true); });
  ASSERT_TRUE(caller.WaitFor("RECEIVE", 30000)) << caller.Received() << caller.Errors();
  EXPECT_TRUE(Has(caller.Received(), "File selected: NONAME.REP"));
  ASSERT_TRUE(caller.WaitFor(kZmodemReady, 20000));

  EXPECT_EQ(caller.RunOnLine({"sz", "-b", "NONAME.REP"}, callerDir.path(), 60000), 0) << caller.Errors();
  EXPECT_EQ(WaitDoor(), 0) << caller.Transcript();

  EXPECT_TRUE(Has(caller.Received(), "Expanding REP packet...")) << caller.Received();
  EXPECT_TRUE(Has(caller.Received(), "Average transfer speed: "));
  EXPECT_FALSE(Has(caller.Received(), "upload failed"));
  EXPECT_FALSE(Has(caller.Received(), "Decompression"));
  EXPECT_EQ(ReadFile(WorkDir() + "/NOTE.TXT"), "sent along\r\n");
  EXPECT_EQ(ReadFile(WorkDir() + "/NONAME.REP"), ReadFile(rep));
  EXPECT_TRUE(Has(DoorLog(), "bytes of [NONAME.REP] at ")) << DoorLog();
}

TEST_F(Remote, UploadThatNeverStartsIsReportedAndLogged) {
  StartDoor([](Context& ctx) { UploadPacket(ctx, true); });
  ASSERT_TRUE(caller.WaitFor("RECEIVE", 30000)) << caller.Received();
  caller.Send(kCancel);
  EXPECT_EQ(WaitDoor(), 0);
  EXPECT_TRUE(Has(caller.Received(), "WARNING: NONAME.REP file upload failed")) << caller.Received();
  EXPECT_TRUE(Has(DoorLog(), "] executing [ZMODEM]")) << DoorLog();
}

}  // namespace
}  // namespace kavel::test
