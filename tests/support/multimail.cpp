/*
 * Drives MultiMail through a tmux session and runs the built door that makes its packets. The file
 * next.txt links the test and the reader's editor: NextLetter writes it, edit.sh copies it over
 * the letter and deletes it, and LetterWritten takes its disappearance as the sign that the letter
 * is done. Reply goes through that exchange for one letter, and WriteRepAndQuit follows once the
 * letters are written.
 */
#include "tests/support/multimail.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/caller_harness.h"
#include "tests/support/temp_dir.h"

namespace kavel::test {

namespace fs = std::filesystem;

// The name goes to the shell unquoted, so it must be a plain program name.
bool HaveProgram(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

std::string FindAnyCase(const std::string& dir, const std::string& name) {
  // With an error code given, a directory that cannot be opened yields no entries instead of
  // throwing, and the result is empty.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    std::string n = e.path().filename().string();
    // Equal sizes keep std::equal inside both strings; the casts are needed because toupper is
    // undefined for negative char values.
    if (n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
          return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
        }))
      return e.path().string();
  }
  return {};
}

MultiMailHome::MultiMailHome(const std::string& dir) : dir_(dir) {
  const std::string next = dir_ + "/next.txt";
  // The && keeps next.txt when the copy fails, so LetterWritten times out instead of reporting
  // success.
  WriteFile(dir_ + "/edit.sh", "#!/bin/sh\nsleep 1\ncat " + ShellQuoted(next) + " > \"$1\" && rm -f " +
                                   ShellQuoted(next) + "\n");
  fs::permissions(dir_ + "/edit.sh", fs::perms::owner_all);
  WriteFile(dir_ + "/.mmailrc", "Version: 0.52\neditor: " + dir_ + "/edit.sh" +
                                    "\nUseTaglines: No\nCharset: CP437\nMouse: No\nAutoSaveReplies: Yes\n");
}

std::string MultiMailHome::Command(const std::string& packet) const {
  return "env HOME=" + ShellQuoted(dir_) + " MMAIL=" + ShellQuoted(dir_) + " mm " + ShellQuoted(packet);
}

void MultiMailHome::NextLetter(const std::string& text) { WriteFile(dir_ + "/next.txt", text); }

bool MultiMailHome::LetterWritten(TmuxSession& mm) {
  // Up to 200 looks 50 ms apart, about 10 s, for the editor; the reader then has 3 s more to leave
  // its question.
  for (int waited = 0; waited < 10000; waited += 50) {
    if (!fs::exists(dir_ + "/next.txt")) return mm.WaitGone("Make letter private?", 3000);
    usleep(50 * 1000);
  }
  return false;
}

bool MultiMailHome::Reply(TmuxSession& mm, const std::string& text, const std::string& subject, char privacy) {
  NextLetter(text);
  mm.Key("r");
  if (!mm.WaitFor("Reply goes to area:")) return false;
  mm.Key("Enter");
  if (!mm.WaitFor(subject)) return false;
  mm.Key("Enter");
  if (privacy) {
    if (!mm.WaitFor("Make letter private?")) return false;
    mm.Key(std::string(1, privacy));
  }
  return LetterWritten(mm);
}

bool MultiMailHome::WriteRepAndQuit(TmuxSession& mm) {
  mm.Key("!");
  // The question need not come, so its absence after 3 s is no failure.
  if (mm.WaitFor("overwrite the existing reply packet", 3000)) mm.Key("y");
  if (!mm.WaitGone("overwrite the existing reply packet")) return false;
  // Stays -1 if the reader is still running after four tries, which makes the result false.
  int code = -1;
  for (int i = 0; i < 4 && !mm.WaitExit(code, 2000); ++i) mm.Key("q");
  return code == 0;
}

std::string RunPrepackDoor(const fixture::Board& board, const std::string& root,
                           const std::string& work, const std::vector<std::string>& args) {
  CallerHarness door(CallerHarness::Line::None);
  const std::string bin = KAVEL_BIN_DIR;
  door.SetEnv(board.DriveVariable(), root);
  door.SetEnv("DOS_DRIVE_D", work);
  door.SetEnv("GTPATH", board.HostDir);
  door.SetEnv("PATH", bin + ":/usr/bin:/bin");
  door.SetEnv("COMSPEC", bin + "/command");
  door.StartProgram(bin + "/kavel", args);
  door.CloseLocal();
  int code = -1;
  EXPECT_TRUE(door.WaitExit(60000, code)) << door.Transcript();
  EXPECT_EQ(code, 0) << door.Transcript() << door.Errors();
  return door.Transcript();
}

}  // namespace kavel::test
