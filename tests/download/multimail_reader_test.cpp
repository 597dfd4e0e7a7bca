// A packet the door builds, zipped as the caller receives it, opened by a
// real QWK reader (MultiMail) on a terminal under tmux: the reader must list
// the board's conferences and show a message as the host stored it.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "door/download/packet_builder.h"
#include "tests/download/download_board.h"
#include "tests/support/shell_command.h"

namespace kavel::test {
namespace {

bool Have(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

// The reader on a 100 x 30 terminal of its own tmux server.
class Reader {
 public:
  Reader(const std::string& home, const std::string& packet) : tmux_("tmux -S " + ShellQuoted(home + "/tmux.sock")) {
    std::string command = "env HOME=" + ShellQuoted(home) + " MMAIL=" + ShellQuoted(home) + " mm " + ShellQuoted(packet);
    started_ = std::system((tmux_ + " new-session -d -x 100 -y 30 " + ShellQuoted(command)).c_str()) == 0;
  }
  ~Reader() { std::system((tmux_ + " kill-server >/dev/null 2>&1").c_str()); }

  bool Started() const { return started_; }
  std::string Screen() { return RunShell(tmux_ + " capture-pane -p 2>/dev/null").out; }
  void Key(const std::string& name) { std::system((tmux_ + " send-keys " + name).c_str()); }

  bool WaitFor(const std::string& text, int ms = 8000) {
    for (int waited = 0; waited < ms; waited += 50) {
      std::string screen = Screen();
      // The first run writes the reader's configuration and asks whether to
      // edit it.
      if (!answered_ && screen.find("Edit .mmailrc now?") != std::string::npos) {
        Key("n Enter");
        answered_ = true;
      }
      if (screen.find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  std::string tmux_;
  bool started_ = false;
  bool answered_ = false;
};

TEST(MultiMailReader, OpensTheDoorsPacket) {
  if (!Have("mm") || !Have("tmux")) GTEST_SKIP() << "MultiMail or tmux missing";
  DownloadBoard b;
  auto& general = b.board.AddConference(1, "General");
  general.AddMessage("Ann Lee", "All", "Board rules").Lines = {"Be kind to each other.", "Thanks!"};
  auto& tech = b.board.AddConference(7, "Tech Talk");
  tech.AddMessage("Bob Marsh", "John Doe", "Modem settings").Lines = {
      "Try ATZ then AT&F1 before dialling.", "Second line of the answer."};
  b.Ready();
  b.Join(1);
  b.Join(7);
  b.ctx.config.BoardName = "Kavel Test BBS";
  ASSERT_EQ(BuildPacket(b.ctx).Result, BuildResult::Ready);

  std::string home = b.tmp / "reader";
  std::string work = b.Native("C:\\KAVEL1.WRK");
  // Packed by the ZIP stand-in, as the door packs it.
  ASSERT_EQ(std::system(("mkdir -p " + ShellQuoted(home) + " && cd " + ShellQuoted(work) + " && " +
                         ShellQuoted(KAVEL_BIN_DIR "/pkzip") + " -ex -o NONAME.QWK && mv NONAME.QWK " +
                         ShellQuoted(home + "/NONAME.QWK"))
                            .c_str()),
            0);

  Reader mm(home, home + "/NONAME.QWK");
  ASSERT_TRUE(mm.Started());
  // The area list names both conferences.
  ASSERT_TRUE(mm.WaitFor("Tech Talk")) << mm.Screen();
  EXPECT_NE(mm.Screen().find("General"), std::string::npos) << mm.Screen();

  // Down past REPLY, PERS and General to Tech Talk: its letter list.
  mm.Key("Down Down Down");
  mm.Key("Enter");
  ASSERT_TRUE(mm.WaitFor("Unread in Tech Talk")) << mm.Screen();
  std::string list = mm.Screen();
  EXPECT_NE(list.find("BOB MARSH"), std::string::npos) << list;
  EXPECT_NE(list.find("JOHN DOE"), std::string::npos) << list;
  EXPECT_NE(list.find("Modem settings"), std::string::npos) << list;

  // The letter itself.
  mm.Key("Enter");
  ASSERT_TRUE(mm.WaitFor("Second line of the answer.")) << mm.Screen();
  std::string letter = mm.Screen();
  for (const char* shown : {"From: BOB MARSH", "To: JOHN DOE", "Subj: Modem settings", "Date: 03-07-96 09:05",
                            "Try ATZ then AT&F1 before dialling."})
    EXPECT_NE(letter.find(shown), std::string::npos) << shown << "\n" << letter;
}

}  // namespace
}  // namespace kavel::test
