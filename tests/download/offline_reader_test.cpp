// The packet of a prepack download opened in a real offline reader:
// MultiMail on a terminal under tmux lists the packet's conferences.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "tests/support/caller_harness.h"
#include "tests/support/sending_board.h"
#include "tests/support/tmux_session.h"

namespace kavel::test {
namespace {

TEST_F(SendingTest, MultiMailOpensThePacket) {
  if (access("/usr/bin/mm", X_OK) != 0 || access("/usr/bin/tmux", X_OK) != 0)
    GTEST_SKIP() << "MultiMail or tmux is not installed";
  board.Door.Id = "HARBOUR";
  board.Door.BoardName = "Harbour Light BBS";
  board.AddFile("C:\\QWK\\README.TXT", "Packets land here.\r\n");
  WriteBoard();

  CallerHarness door(CallerHarness::Line::None);
  PassEnv(door);
  door.StartProgram(KAVEL_BIN_DIR "/kavel", {".", "D:", "/PD:John", "Doe", "C:\\QWK"});
  door.CloseLocal();
  int code = -1;
  ASSERT_TRUE(door.WaitExit(60000, code)) << door.Transcript();
  ASSERT_EQ(code, 0) << door.Transcript();
  const std::string packet = root / "QWK/HARBOUR.QWK";
  ASSERT_TRUE(Exists(packet)) << door.Transcript();

  // A home of its own: MultiMail writes its configuration on first use and
  // asks whether to edit it.
  TempDir home, state;
  TmuxSession mm(state.path(), home.path(), "HOME=" + home.path() + " /usr/bin/mm " + packet);
  ASSERT_TRUE(mm.Started());
  if (mm.WaitFor("Edit .mmailrc now?", 5000)) {
    mm.Type("n");
    mm.Key("Enter");
  }
  // The welcome screen first, then the packet's areas.
  if (mm.WaitFor("ANSI View", 5000)) mm.Key("Enter");
  ASSERT_TRUE(mm.WaitFor("Active Areas", 10000)) << mm.Screen();
  std::string screen = mm.Screen();
  EXPECT_NE(screen.find("HARBOUR.QWK"), std::string::npos) << screen;
  EXPECT_NE(screen.find("General"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Harbour Light BBS"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Door: KAVEL"), std::string::npos) << screen;
}

}  // namespace
}  // namespace kavel::test
