// A remote caller on a pseudo-terminal: the door sends the packet (and a
// tagged file) with Z-modem through the GSZ stand-in, and the caller takes
// it with lrzsz's rz, or cancels.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "door/download/download_command.h"
#include "tests/support/remote_call.h"

namespace kavel::test {
namespace {

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

TEST_F(Remote, ZmodemDownloadToTheCallerCommitsOnlyAfterTheTransfer) {
  StartDoor([](Context& ctx) { static_cast<void>(Download(ctx)); });
  ASSERT_TRUE(caller.WaitFor("TRANSMIT", 30000)) << caller.Received() << caller.Errors();
  EXPECT_TRUE(Has(caller.Received(), "File selected: NONAME.QWK"));
  EXPECT_TRUE(Has(caller.Received(), "File selected: TOOL.ZIP"));
  ASSERT_TRUE(caller.WaitFor(ZmodemStart, 20000));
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
  EXPECT_EQ(after.lastRead, Messages);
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
    static_cast<void>(Download(ctx));
    static_cast<void>(Download(ctx));
  });
  ASSERT_TRUE(caller.WaitFor(ZmodemStart, 30000)) << caller.Received() << caller.Errors();
  const Snapshot before = Now();
  caller.Send(Cancel);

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
  ASSERT_TRUE(caller.WaitFor(ZmodemStart, 30000)) << caller.Received();
  EXPECT_FALSE(Has(caller.Received().substr(resent), "Compressing"));
  EXPECT_EQ(Receive(), 0);
  EXPECT_EQ(WaitDoor(), 0) << caller.Transcript();
  EXPECT_EQ(CallerLastRead(), Messages);
}

// A hang-up while the transfer program has the line: the door finds the
// line gone when it takes it back, which is a lost carrier.
TEST_F(Remote, HangUpDuringTheDownloadEndsTheCallAsLostCarrier) {
  StartDoor([](Context& ctx) { static_cast<void>(Download(ctx)); });
  const std::string log = HangUpDuringTransfer(ZmodemStart);
  EXPECT_TRUE(Has(log, "Fatal Error: No carrier present on COM1")) << log;
  EXPECT_FALSE(Has(log, "Cannot open [COM")) << log;
  EXPECT_EQ(CallerLastRead(), 0);
}

// GT_XMIT.LST is written before the start prompt; a call that ends from
// then on leaves none behind.
TEST_F(Remote, AHangUpDuringTheSendLeavesNoTransferList) {
  struct Case {
    const char* name;
    bool prompt;  // the caller is asked before the transfer starts
    std::string_view hangUpAt;
  } cases[] = {
      {"at the start prompt", true, "Seconds left: "},
      {"during the transfer", false, ZmodemStart},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CallerHarness line(CallerHarness::Line::Pty);
    board.DoorUsers.front().AutoDownload = c.prompt ? 0 : 1;
    const size_t logged = DoorLog().size();
    StartDoor(line, [](Context& ctx) { static_cast<void>(Download(ctx)); });
    ASSERT_TRUE(line.WaitFor(c.hangUpAt, 30000)) << line.Received() << line.Errors();
    ASSERT_TRUE(Exists(HostFile("GT_XMIT.LST")));
    line.HangUp();
    int code = -1;
    ASSERT_TRUE(line.WaitExit(60000, code));
    const std::string log = DoorLog().substr(logged);
    EXPECT_TRUE(Has(log, "Fatal Error: No carrier present on COM1")) << log;
    EXPECT_FALSE(Exists(HostFile("GT_XMIT.LST")));
    EXPECT_TRUE(Exists(HostFile("GT_TAG.LST")));  // nothing was sent
  }
}

}  // namespace
}  // namespace kavel::test
