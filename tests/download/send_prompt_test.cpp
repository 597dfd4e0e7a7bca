// A local logon's download: the start prompt with its hang-up choice, the
// hang-up prompt after the transfer, and the host record's counters and
// time bank settled after a successful send.
#include <gtest/gtest.h>

#include <string>

#include "door/core/download_state.h"
#include "door/data/host_users.h"
#include "door/download/download_command.h"
#include "door/download/packet_builder.h"
#include "door/download/packet_sender.h"
#include "tests/support/sending_board.h"
#include "tests/support/standin_run.h"

namespace kavel::test {
namespace {

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

struct LocalDownload : SendingTest {
  LocalDownload() {
    board.Host.DownloadDir = "C:\\QWK";
    board.AddFile("C:\\QWK\\README.TXT", "Packets land here.\r\n");
    board.DoorUsers.front().AutoDownload = 0;
    board.DoorUsers.front().PromptTimeout = 2;
  }
  bool StartLocal() { return Start({".", "D:", "/LL:John", "Doe"}); }
  void Keys(const std::string& keys) {
    for (char c : keys) ctx().terminal.LocalKeys.push_back(LocalKey{static_cast<unsigned char>(c), false});
  }
  std::optional<int> DownloadNow() {
    return Run([](Context& c) { static_cast<void>(Download(c)); });
  }
  // A new packet built, then the keys typed before it is packed and sent
  // (the build itself takes keys as a request to stop).
  std::optional<int> DownloadTyping(const std::string& keys) {
    return Run([&](Context& c) {
      const PacketBuild build = BuildPacket(c);
      ASSERT_EQ(build.Result, BuildResult::Ready);
      Keys(keys);
      static_cast<void>(DeliverPacket(c, build));
    });
  }
  std::string Copied() const { return root / "QWK/NONAME.QWK"; }
  HostUser OnDisk() const { return HostUserOnDisk(); }
};

TEST_F(LocalDownload, EscAtTheStartPromptSendsNothing) {
  WriteBoard();
  ASSERT_TRUE(StartLocal());
  ASSERT_EQ(DownloadTyping("\x1b"), std::nullopt) << shown;
  EXPECT_TRUE(Has(shown, "Press [ENTER] to continue, H)angup after or [ESC] to cancel. Seconds left: ")) << shown;
  EXPECT_FALSE(Has(shown, "TRANSMIT"));
  EXPECT_FALSE(Exists(Copied()));
  EXPECT_FALSE(Exists(HostFile("GT_XMIT.LST")));
  EXPECT_TRUE(ctx().download.BuildNeeded);  // the next D builds anew
  EXPECT_EQ(CallerLastRead(), 0);
}

TEST_F(LocalDownload, WithoutGoodbyeTheStartPromptOffersNoHangUp) {
  WriteBoard();
  ASSERT_TRUE(Start({"H", "D:", "/LL:John", "Doe"}));
  ASSERT_EQ(DownloadTyping("H\r"), std::nullopt) << shown;  // H is no key here; Enter starts
  EXPECT_TRUE(Has(shown, "Press [ENTER] to continue or [ESC] to cancel.")) << shown;
  EXPECT_TRUE(Exists(Copied()));
  EXPECT_FALSE(Has(shown, "Please H)angup now"));
}

TEST_F(LocalDownload, HangUpChosenAtTheStartCanStillBeCancelledAfterwards) {
  WriteBoard();
  ASSERT_TRUE(StartLocal());
  ASSERT_EQ(DownloadTyping("H\x1b"), std::nullopt) << "the caller stays online\n" << shown;
  EXPECT_TRUE(Exists(Copied()));
  EXPECT_TRUE(Has(shown, "Please H)angup now or [ESC] to cancel.")) << shown;
  EXPECT_EQ(CallerLastRead(), Messages);
}

TEST_F(LocalDownload, HangUpAfterTheTransferLogsOffWhenTheCountRunsOut) {
  WriteBoard();
  ASSERT_TRUE(StartLocal());
  std::optional<int> ended = DownloadTyping("H");
  ASSERT_TRUE(ended.has_value()) << shown;
  EXPECT_EQ(*ended, 0);
  EXPECT_TRUE(Exists(Copied()));
  EXPECT_EQ(CallerLastRead(), Messages);
  EXPECT_FALSE(Exists(HostFile("GT_XMIT.LST")));
}

TEST_F(LocalDownload, CountersAndTimeBankAfterASuccessfulSend) {
  board.AddFile("C:\\FILES\\BIG.ZIP", std::string(10240, 'B'));
  board.AddFile("C:\\GT\\GT_TAG.LST", "00010240 C:\\FILES\\BIG.ZIP\r\n");
  fixture::User& user = *board.FindUser(CallerFullName);
  user.KbTotal = 100;
  user.KbToday = 7;
  user.FilesTotal = 3;
  user.BankCredits = 10;
  user.BankWithdrawals = 96;
  user.BankDeposits = 17;
  board.DoorUsers.front().AutoDownload = 1;
  WriteBoard();
  ASSERT_TRUE(StartLocal());
  TimeBankRates& bank = ctx().session.TimeBank;
  bank.BankOn = true;
  bank.WithdrawPerK = 50;       // 10 K: 5 credits
  bank.WithdrawPerFile = 2;     // and 2 for the file
  bank.WithdrawCap = 100;       // 4 left today
  bank.DepositPerMessage = 150;  // 4 messages: 6 credits
  bank.DepositCap = 20;         // 3 left today

  ASSERT_EQ(DownloadNow(), std::nullopt) << shown.substr(shown.size() > 3000 ? shown.size() - 3000 : 0);
  EXPECT_TRUE(Has(shown, "Withdrawing 4 credits from time bank account")) << shown;
  EXPECT_TRUE(Has(shown, "Depositing 3 credits into time bank account")) << shown;
  HostUser u = OnDisk();
  EXPECT_EQ(u.Name, "John Doe");
  EXPECT_EQ(u.BankCredits, 10 - 4 + 3);
  EXPECT_EQ(u.BankWithdrawals, 100);
  EXPECT_EQ(u.BankDeposits, 20);
  EXPECT_EQ(u.KbTotal, 110);
  EXPECT_EQ(u.KbToday, 17);
  EXPECT_EQ(u.FilesTotal, 4);
  // the tagged file that was charged and untagged was delivered with the packet
  EXPECT_FALSE(Exists(HostFile("GT_TAG.LST")));
  EXPECT_EQ(ReadFile(root / "QWK/BIG.ZIP"), std::string(10240, 'B'));
  EXPECT_EQ(ctx().download.PacketMessages, 0u);

  // The same packet again: nothing more to deposit, the tagged file is gone.
  shown.clear();
  Keys("S\r");
  ASSERT_EQ(DownloadNow(), std::nullopt) << shown;
  EXPECT_TRUE(Has(shown, "TRANSMIT")) << shown;
  EXPECT_FALSE(Has(shown, "Depositing"));
  EXPECT_FALSE(Has(shown, "Withdrawing"));
  EXPECT_EQ(OnDisk().BankCredits, 9);
}

// The host's log tools read these lines: month first and the host's own
// hour, whatever the country settings say.
TEST_F(LocalDownload, TaggedFilesAreLoggedInTheHostsDateAndTime) {
  board.AddFile("C:\\FILES\\BIG.ZIP", std::string(10240, 'B'));
  board.DoorUsers.front().AutoDownload = 1;
  struct Case {
    DateTime now;
    CountryInfo country;
    const char* stamp;
  } cases[] = {
      {{1996, 12, 21, 14, 5, 0}, {1, '.', ':'}, "12-21 14:05"},
      {{1996, 1, 5, 0, 15, 0}, {2, '/', '.'}, " 1-05 24:15"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stamp);
    board.AddFile("C:\\GT\\GT_TAG.LST", "00010240 C:\\FILES\\BIG.ZIP\r\n");
    WriteBoard();
    std::remove(HostFile("GT.LOG").c_str());
    ASSERT_TRUE(StartLocal());
    ctx().terminal.ReadClock = [&c] { return c.now; };
    ctx().session.LogonMinute = static_cast<uint16_t>(c.now.Hour * 60 + c.now.Minute);
    ctx().session.Country = c.country;
    ASSERT_EQ(DownloadNow(), std::nullopt) << shown;
    const std::string log = ReadFile(HostFile("GT.LOG"));
    const std::string stamp = c.stamp;
    EXPECT_EQ(log.find(stamp + "   ZMODEM TX: 2 FILES  10240 BYTES  "), 0u) << log;
    EXPECT_TRUE(Has(log, "\r\n" + stamp + "     BIG.ZIP         10240\r\n")) << log;
  }
}

// With HS/Link the caller's replies arrive with the download and are
// posted before the send is over; a fatal error while they are posted
// ends the call with the host's transfer list removed and the replies
// posted so far counted.
TEST_F(LocalDownload, AFatalErrorBeforeTheSendEndsLeavesNoTransferList) {
  board.Host.UploadDir = "C:\\UPLOADS";
  board.AddConference(3, "Tech");
  board.AddJoin(3, CallerFullName, 0);
  board.AddFile("C:\\UPLOADS\\NONAME.REP", MakeZip({{"NONAME.MSG", ReplyPacketFile({{1, "Posted"}, {3, "Lost"}})}}));
  board.DoorUsers.front().AutoDownload = 1;
  WriteBoard();
  ASSERT_TRUE(StartLocal());
  ctx().control.Protocol = 'H';
  BlockMessageBase(3);
  const int32_t uploaded = ControlRecordOnDisk().MsgsUploaded;

  ASSERT_NE(DownloadNow(), std::nullopt) << shown;
  EXPECT_TRUE(Has(shown, "Fatal Error: I/O error [")) << shown;
  EXPECT_TRUE(Exists(Copied()));
  EXPECT_FALSE(Exists(HostFile("GT_XMIT.LST")));
  EXPECT_EQ(ControlRecordOnDisk().MsgsUploaded, uploaded + 1);
}

}  // namespace
}  // namespace kavel::test
