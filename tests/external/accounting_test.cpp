// With the host's newer files database the host accounts for each transfer:
// GT_PIGGY.BAT runs while GT_XMIT.LST describes the caller and the files,
// after a download and after an upload; without the database it never runs.
#include <gtest/gtest.h>

#include <string>

#include "door/download/download_command.h"
#include "door/upload/rep_receive.h"
#include "tests/support/sending_board.h"
#include "tests/support/standin_run.h"

namespace kavel::test {
namespace {

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

struct Accounting : SendingTest {
  std::string seen = root / "piggy.txt";

  Accounting() {
    board.Host.DownloadDir = "C:\\QWK";
    board.Host.UploadDir = "C:\\UPLOADS";
    board.AddFile("C:\\QWK\\README.TXT", "Packets land here.\r\n");
    board.NewFileDatabase = true;  // FILES_0.CTL ... in the data directory
    board.DatabaseFiles.push_back({"TOOL.ZIP", "C:\\FILES\\", 3000, 0, 0});
    board.AddFile("C:\\FILES\\TOOL.ZIP", std::string(3000, 'T'));
    board.AddFile("C:\\GT\\GT_TAG.LST", "0000003000 0 0 0 C:\\FILES\\TOOL.ZIP\r\n");
    // The host's batch, a shell script here: it keeps what the list said.
    board.AddFile("C:\\GT\\GT_PIGGY.BAT", "cat " + HostFile("GT_XMIT.LST") + " >> " + seen + "\r\n");
  }
  // Line 1 of GT_XMIT.LST: the caller's record offset in USER.CTL.
  std::string CallerLine() {
    std::string offset = std::to_string(176 * ctx().board.HostUserRecord);
    return std::string(10 - offset.size(), '0') + offset + " B John Doe\r\n";
  }
};

TEST_F(Accounting, TheBatchSeesTheTransferListOfADownload) {
  WriteBoard();
  ASSERT_TRUE(Start({".", "D:", "/LL:John", "Doe"}));
  ASSERT_TRUE(ctx().session.HostFileDatabase);
  ASSERT_EQ(Run([](Context& c) { EXPECT_EQ(Download(c), DownloadOutcome::Sent); }), std::nullopt) << shown;

  EXPECT_TRUE(Has(shown, "Accounting for transfer...")) << shown;
  ASSERT_TRUE(Exists(seen)) << shown;
  const uint64_t size = ReadFile(root / "QWK/NONAME.QWK").size();
  std::string sizeText = std::to_string(size);
  EXPECT_EQ(ReadFile(seen), CallerLine() + std::string(10 - sizeText.size(), '0') + sizeText +
                                " 3 0 0 D:\\KAVEL2.WRK\\NONAME.QWK\r\n" +
                                "0000003000 0 0 0 C:\\FILES\\TOOL.ZIP\r\n");
  EXPECT_FALSE(Exists(HostFile("GT_XMIT.LST")));
}

TEST_F(Accounting, TheBatchSeesTheTransferListOfAnUpload) {
  std::string msg(128, ' ');
  msg.replace(0, 6, "NONAME");
  board.AddFile("C:\\UPLOADS\\NONAME.REP", MakeZip({{"NONAME.MSG", msg}}));
  WriteBoard();
  ASSERT_TRUE(Start({".", "D:", "/LL:John", "Doe"}));
  ASSERT_EQ(Run([](Context& c) { EXPECT_EQ(UploadPacket(c), UploadOutcome::Done); }), std::nullopt) << shown;

  EXPECT_TRUE(Has(shown, "Accounting for transfer...")) << shown;
  std::string sizeText = std::to_string(ReadFile(board.Native("C:\\UPLOADS\\NONAME.REP")).size());
  EXPECT_EQ(ReadFile(seen), CallerLine() + std::string(10 - sizeText.size(), '0') + sizeText +
                                " 3 0 0 D:\\KAVEL2.WRK\\NONAME.REP\r\n");
  EXPECT_FALSE(Exists(HostFile("GT_XMIT.LST")));
}

TEST_F(Accounting, WithoutTheFilesDatabaseTheBatchDoesNotRun) {
  board.NewFileDatabase = false;
  WriteBoard();
  ASSERT_TRUE(Start({".", "D:", "/LL:John", "Doe"}));
  ASSERT_FALSE(ctx().session.HostFileDatabase);
  ASSERT_EQ(Run([](Context& c) { EXPECT_EQ(Download(c), DownloadOutcome::Sent); }), std::nullopt) << shown;
  EXPECT_TRUE(Exists(root / "QWK/NONAME.QWK"));
  EXPECT_FALSE(Has(shown, "Accounting for transfer..."));
  EXPECT_FALSE(Exists(seen));
}

}  // namespace
}  // namespace kavel::test
