// A remote caller on a pseudo-terminal sends a REP packet with lrzsz's sz
// to the door, which takes it with Z-modem through the GSZ stand-in, or
// cancels.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "door/records/qwk_format.h"
#include "door/upload/rep_receive.h"
#include "tests/support/remote_call.h"

namespace kavel::test {
namespace {

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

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
