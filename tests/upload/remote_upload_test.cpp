// A remote caller on a pseudo-terminal sends a REP packet with lrzsz's sz
// to the door, which takes it with Z-modem through the GSZ stand-in, or
// cancels.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "door/records/qwk_format.h"
#include "door/terminal/output.h"
#include "door/terminal/wait_key.h"
#include "door/upload/rep_receive.h"
#include "tests/support/remote_call.h"

namespace kavel::test {
namespace {

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// The packet's message file is a single header block with no replies, so the test is about
// transfer and unpacking. NOTE.TXT shows that the archive was expanded, and the received REP must
// still lie beside it, byte for byte as sent.
TEST_F(Remote, ZmodemUploadOfAZipRepIsExpandedInTheWorkDirectory) {
  const std::string rep = callerDir / "NONAME.REP";
  std::string msg(QwkBlockSize, ' ');
  msg.replace(0, 6, "NONAME");
  WriteFile(rep, MakeZip({{"NONAME.MSG", msg}, {"NOTE.TXT", "sent along\r\n"}}));
  StartDoor([](Context& ctx) { static_cast<void>(UploadPacket(ctx)); });
  ASSERT_TRUE(caller.WaitFor("RECEIVE", 30000)) << caller.Received() << caller.Errors();
  EXPECT_TRUE(Has(caller.Received(), "File selected: NONAME.REP"));
  // The sender is started after the receiver has announced itself, so the transfer does not depend
  // on which side is quicker.
  ASSERT_TRUE(caller.WaitFor(ZmodemReady, 20000));

  // The -b option makes sz send the file as binary, without newline conversion, which the byte
  // comparison below relies on.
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

// The log must name the Z-modem run even though no file arrived, and the door still ends normally
// with code 0.
TEST_F(Remote, UploadThatNeverStartsIsReportedAndLogged) {
  StartDoor([](Context& ctx) { static_cast<void>(UploadPacket(ctx)); });
  ASSERT_TRUE(caller.WaitFor("RECEIVE", 30000)) << caller.Received();
  caller.Send(Cancel);
  EXPECT_EQ(WaitDoor(), 0);
  EXPECT_TRUE(Has(caller.Received(), "WARNING: NONAME.REP file upload failed")) << caller.Received();
  EXPECT_TRUE(Has(DoorLog(), "] executing [ZMODEM]")) << DoorLog();
}

TEST_F(Remote, WhatTheCallerStillSendsAfterAFailedUploadIsNotReadAsCommands) {
  WriteDyingReceiver();
  StartDoor([](Context& ctx) {
    ctx.session.ZmodemPath = DyingReceiver;
    static_cast<void>(UploadPacket(ctx));
    // This key read stands for the door's next prompt. Had leftover bytes stayed in the input, one
    // of them would be returned here instead of the Q sent later.
    const char key = WaitKey(ctx);
    SendText(ctx, std::string("\r\nNext key [") + key + "]\r\n");
  });
  ASSERT_TRUE(caller.WaitFor("RECEIVE", 30000)) << caller.Received() << caller.Errors();
  // Through the program's run and past the door's two-second pause after it.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  while (std::chrono::steady_clock::now() < until) {
    SendLeftovers();
    caller.WaitFor("\x01", 100);  // nothing of the kind comes: a pause between bursts
  }
  ASSERT_TRUE(caller.WaitFor("WARNING: NONAME.REP file upload failed", 15000)) << caller.Received();
  // Q goes out after the warning has appeared, when the burst loop is over, so it is the one byte
  // the door should take as a key.
  caller.Send("Q");
  // Waiting for the prefix first separates a door that read no key from one that read the wrong
  // key, which the next check reports.
  ASSERT_TRUE(caller.WaitFor("Next key [", 10000)) << caller.Received();
  EXPECT_TRUE(caller.WaitFor("Next key [Q]", 1000)) << caller.Received();
  EXPECT_EQ(WaitDoor(), 0);
}

TEST_F(Remote, ACallerSideThatNeverStopsSendingHoldsTheDoorOnlyForAWhile) {
  WriteDyingReceiver();
  StartDoor([](Context& ctx) {
    ctx.session.ZmodemPath = DyingReceiver;
    // The limit is cut to four seconds so the door gives up well within the 20 seconds for which
    // the loop below keeps sending. The line does not fall quiet before the warning shows, so
    // waiting for silence alone would not end.
    ctx.external.SettleLimitMs = 4000;
    static_cast<void>(UploadPacket(ctx));
  });
  ASSERT_TRUE(caller.WaitFor("RECEIVE", 30000)) << caller.Received() << caller.Errors();
  bool reported = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!reported && std::chrono::steady_clock::now() < until) {
    SendLeftovers();
    reported = caller.WaitFor("file upload failed", 100);
  }
  EXPECT_TRUE(reported) << caller.Received();
  EXPECT_EQ(WaitDoor(), 0);
}

// A hang-up has to be logged as lost carrier and must not surface as a failure to open the port.
TEST_F(Remote, HangUpDuringTheUploadEndsTheCallAsLostCarrier) {
  StartDoor([](Context& ctx) { static_cast<void>(UploadPacket(ctx)); });
  const std::string log = HangUpDuringTransfer(ZmodemReady);
  EXPECT_TRUE(Has(log, "Fatal Error: No carrier present on COM1")) << log;
  EXPECT_FALSE(Has(log, "Cannot open [COM")) << log;
}

}  // namespace
}  // namespace kavel::test
