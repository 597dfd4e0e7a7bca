// A remote caller on a pseudo-terminal: the door sends the packet (and a
// tagged file) with Z-modem through the GSZ stand-in, and the caller takes
// it with lrzsz's rz, or cancels.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "door/download/packet_builder.h"
#include "tests/support/remote_call.h"

namespace kavel::test {
namespace {

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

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

}  // namespace
}  // namespace kavel::test
