// A caller on a bare socket with a telnet client of the tests' own, in
// binary and in NVT mode: it logs on, takes a packet with a file full of
// FFh bytes by Z-modem and sends a REP full of them, lrzsz on its side
// running behind the client's telnet layer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/download/download_command.h"
#include "door/records/qwk_format.h"
#include "door/terminal/clock.h"
#include "door/terminal/output.h"
#include "door/terminal/wait_key.h"
#include "door/upload/rep_receive.h"
#include "tests/support/remote_call.h"
#include "tests/support/telnet_client.h"

namespace kavel::test {
namespace {

using Mode = TelnetClient::Mode;

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// Every byte value, telnet's own commands and line ends among them, and
// long runs of FFh.
std::string TelnetHostileBytes(size_t size) {
  const std::string traps = "\xff\xff\xff\r\n\r\r\n\xff\xfb\x01\xff\xfd\x18\xff\xfa\x18\x01\xff\xf0\r\xff";
  std::string s;
  for (size_t i = 0; s.size() < size; ++i) {
    s += static_cast<char>(i % 256);
    if (i % 7 == 0) s += std::string(i % 13, '\xff');
    if (i % 97 == 0) s += traps + std::string(1, '\0');
  }
  s.resize(size);
  return s;
}

struct TelnetRemote : Remote {
  CallerHarness line{CallerHarness::Line::Socket};
  const std::string bytes = TelnetHostileBytes(96 * 1024);

  TelnetRemote() {
    line.SetEnv("DOS_COM1", "telnet:" + line.DosCom());
    for (fixture::ExtraFile& f : board.Files) {
      if (f.Path == "C:\\FILES\\TOOL.ZIP") f.Bytes = bytes;
      if (f.Path == "C:\\GT\\GT_TAG.LST") f.Bytes = TagSize(bytes.size()) + " C:\\FILES\\TOOL.ZIP\r\n";
    }
  }
  static std::string TagSize(size_t n) {
    std::string s = std::to_string(n);
    return std::string(8 - s.size(), '0') + s;
  }
  // The client answers the door and asks what usual clients ask.
  void Connect(TelnetClient& client) {
    line.SetFilter(&client);
    line.SendRaw(TelnetClient::Requests());
  }
  int Wait() {
    int code = -1;
    EXPECT_TRUE(line.WaitExit(60000, code)) << line.Received();
    return code;
  }
  void Download(Mode mode) {
    TelnetClient client(mode);
    Connect(client);
    StartDoor(line, [](Context& ctx) { EXPECT_EQ(kavel::Download(ctx), DownloadOutcome::Sent); });
    ASSERT_TRUE(line.WaitFor("File selected: TOOL.ZIP", 30000)) << line.Received() << line.Errors();
    ASSERT_TRUE(line.WaitFor(ZmodemStart, 20000));
    EXPECT_TRUE(client.DoorEchoes());
    EXPECT_EQ(client.DoorBinary(), mode == Mode::Binary);
    // Each of the client's requests refused once, nothing shown of it.
    for (const char* refusal : {"DONT 24", "DONT 31", "WONT 5", "DONT 39"}) EXPECT_EQ(client.Count(refusal), 1) << refusal;
    EXPECT_FALSE(Has(line.Received(), "\xff"));
    EXPECT_EQ(line.Received().find('\0'), std::string::npos);

    EXPECT_EQ(line.RunOnLine({"rz", "-b"}, callerDir.path(), 60000), 0) << line.Errors();
    EXPECT_EQ(Wait(), 0) << line.Transcript();
    std::vector<std::string> got = FileNames(callerDir.path());
    ASSERT_EQ(got, (std::vector<std::string>{"NONAME.QWK", "TOOL.ZIP"})) << line.Transcript();
    EXPECT_TRUE(ReadFile(callerDir / "TOOL.ZIP") == bytes) << "the file came through changed";
    const std::string qwk = Exists(callerDir / "NONAME.QWK") ? callerDir / "NONAME.QWK" : callerDir / "noname.qwk";
    EXPECT_EQ(Unzipped(qwk), "001.NDX CONTROL.DAT DOOR.ID MESSAGES.DAT NONAME.PTR PERSONAL.NDX ");
    EXPECT_EQ(CallerLastRead(), Messages);
  }
  void Upload(Mode mode) {
    const std::string rep = callerDir / "NONAME.REP";
    std::string msg(QwkBlockSize, ' ');
    msg.replace(0, 6, "NONAME");
    WriteFile(rep, MakeZip({{"NONAME.MSG", msg}, {"NOTE.TXT", bytes}}));
    TelnetClient client(mode);
    Connect(client);
    StartDoor(line, [](Context& ctx) { EXPECT_EQ(UploadPacket(ctx), UploadOutcome::Done); });
    ASSERT_TRUE(line.WaitFor(ZmodemReady, 30000)) << line.Received() << line.Errors();
    EXPECT_EQ(line.RunOnLine({"sz", "-b", "NONAME.REP"}, callerDir.path(), 60000), 0) << line.Errors();
    EXPECT_EQ(Wait(), 0) << line.Transcript();
    EXPECT_TRUE(Has(line.Received(), "Expanding REP packet...")) << line.Received();
    EXPECT_FALSE(Has(line.Received(), "upload failed"));
    EXPECT_TRUE(ReadFile(WorkDir() + "/NONAME.REP") == ReadFile(rep)) << "the REP came through changed";
    EXPECT_TRUE(ReadFile(WorkDir() + "/NOTE.TXT") == bytes);
  }
};

TEST_F(TelnetRemote, ZmodemDownloadInBinaryMode) { Download(Mode::Binary); }
TEST_F(TelnetRemote, ZmodemDownloadInNvtMode) { Download(Mode::Nvt); }
TEST_F(TelnetRemote, ZmodemUploadInBinaryMode) { Upload(Mode::Binary); }
TEST_F(TelnetRemote, ZmodemUploadInNvtMode) { Upload(Mode::Nvt); }

// A cancelled transfer: what the caller's side still sends is dropped,
// the next key is the caller's.
TEST_F(TelnetRemote, CancelThenTheNextKeyIsTheCallers) {
  TelnetClient client(Mode::Binary);
  Connect(client);
  StartDoor(line, [](Context& ctx) {
    static_cast<void>(kavel::Download(ctx));  // cancelled
    const char key = WaitKey(ctx);
    SendText(ctx, std::string("\r\nNext key [") + key + "]\r\n");
  });
  ASSERT_TRUE(line.WaitFor(ZmodemStart, 30000)) << line.Received() << line.Errors();
  line.Send(Cancel);
  ASSERT_TRUE(line.WaitFor("WARNING: NONAME.QWK file download failed", 60000)) << line.Received();
  line.Send("Q");
  ASSERT_TRUE(line.WaitFor("Next key [", 10000)) << line.Received();
  EXPECT_TRUE(line.WaitFor("Next key [Q]", 1000)) << line.Received();
  EXPECT_EQ(Wait(), 0);
  EXPECT_EQ(CallerLastRead(), 0);
}

TEST_F(TelnetRemote, HangUpDuringTheRelayedTransferIsALostCarrier) {
  TelnetClient client(Mode::Binary);
  Connect(client);
  StartDoor(line, [](Context& ctx) { static_cast<void>(kavel::Download(ctx)); });
  ASSERT_TRUE(line.WaitFor(ZmodemStart, 30000)) << line.Received() << line.Errors();
  line.HangUp();
  Wait();
  const std::string log = DoorLog();
  EXPECT_TRUE(Has(log, "Fatal Error: No carrier present on COM1")) << log;
  EXPECT_FALSE(Has(log, "Cannot open [COM")) << log;
  EXPECT_EQ(CallerLastRead(), 0);
}

}  // namespace
}  // namespace kavel::test
