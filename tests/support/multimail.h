// MultiMail, the offline reader, driven by tests on a terminal under tmux:
// its home with a configuration and an editor that writes the letters the
// test prepares, and the built door run in prepack mode on a fixture board.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/lib/board.h"
#include "fixtures/lib/presets.h"
#include "tests/support/shell_command.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace kavel::test {

bool HaveProgram(const char* program);
// A native file in `dir` whose name matches `name` in any case; empty when
// there is none.
std::string FindAnyCase(const std::string& dir, const std::string& name);

class MultiMailHome {
 public:
  // Writes .mmailrc and the editor into `dir`. The editor waits a second
  // (the reader keeps a letter only if the file's time changed) and then
  // writes the prepared text over the letter.
  explicit MultiMailHome(const std::string& dir);
  // The shell command that opens `packet` (a file in the home).
  std::string Command(const std::string& packet) const;
  // Hands the next letter's text to the editor.
  void NextLetter(const std::string& text);
  // Waits until the editor has written the letter and the reader has left
  // its privacy question.
  bool LetterWritten(TmuxSession& mm);
  // Answers the letter on the screen in its own area (offered first):
  // `text` for the editor, the form with `subject` offered, then `privacy`
  // ('y' or 'n') at the reader's question, or none where it asks none
  // (netmail is private). False at the first step that did not come.
  bool Reply(TmuxSession& mm, const std::string& text, const std::string& subject, char privacy);
  // Writes the reply packet ("!", overwriting an earlier one) and leaves
  // the reader; false when it did not end with exit code 0.
  static bool WriteRepAndQuit(TmuxSession& mm);

 private:
  std::string dir_;
};

// The built door in a prepack run on `board` (drive C: at `root`, the work
// drive D: at `work`); its transcript. Expects exit code 0.
std::string RunPrepackDoor(const fixture::Board& board, const std::string& root,
                           const std::string& work, const std::vector<std::string>& args);

// A minimal board HARBOUR on node 1 (drive C:), the work drive D: and a
// MultiMail home, for tests that hand the built door's packets to the
// reader and its replies back.
class MultiMailBoardTest : public ::testing::Test {
 protected:
  MultiMailBoardTest() : board(fixture::MinimalBoard(root.path())) {
    board.Host.NodeNumber = 1;
    board.Door.Id = "HARBOUR";
  }
  std::string RunDoor(const std::vector<std::string>& args) {
    return RunPrepackDoor(board, root.path(), work.path(), args);
  }

  TempDir root;  // drive C:
  TempDir work;  // drive D:
  TempDir home;  // MultiMail's HOME
  fixture::Board board;
  MultiMailHome reader{home.path()};
};

}  // namespace kavel::test
