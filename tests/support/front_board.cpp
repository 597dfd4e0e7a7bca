/*
 * Lays out a demo board, its node directories and a kvcall.conf in temporary directories, then
 * starts kvcall on a harness line and plays the caller at its prompts. SetPassword changes a file
 * in the data directory the nodes share, and StartCall passes on the configuration path the
 * constructor stored. LogOn needs only the harness, once StartCall has run on it.
 */
#include "tests/support/front_board.h"

#include "door/records/caller_passwords.h"
#include "fixtures/lib/board_writer.h"
#include "fixtures/lib/presets.h"
#include "platform/password_hash.h"
#include "tests/support/call_setup.h"

namespace kavel::test {

// tmp_ is declared before board_, so the directory exists by the time the board is built in it.
FrontBoard::FrontBoard(int nodes, const std::string& settings) : board_(fixture::DemoBoard(tmp_ / "c")) {
  board_.Drop.reset();  // the front end writes it
  fixture::WriteBoard(board_);
  // The test's own look at the node locks maps the drives as the door does.
  setenv("DOS_DRIVE_C", (tmp_.path() + "/c").c_str(), 1);
  setenv("DOS_DRIVE_D", (tmp_.path() + "/work").c_str(), 1);
  AddStubPrograms(bin_, {"pkzip", "pkunzip", "gsz"});
  std::string conf = "# the board\nDOS_DRIVE_C=" + tmp_.path() + "/c\nDOS_DRIVE_D=" + tmp_.path() +
                     "/work\nPATH=" + bin_.path() + "\nDOOR=" KAVEL_BIN_DIR "/kavel\nWORK_DRIVE=D:\n" +
                     "FAILURE_DELAY=0\n";
  std::string hostLines;
  for (const std::string& line : fixture::HostConfigLines(board_)) hostLines += line + "\r\n";
  // Nodes count from 1: node 2 gets LN 2 in its own GT.CNF and the line NODE=C:\GT\NODE2 in the
  // configuration.
  for (int n = 1; n <= nodes; ++n) {
    WriteFile(NodeDir(n) + "/GT.CNF",
              hostLines + "LN " + std::to_string(n) + "\r\nLR C:\\GT\r\nBB C:\\GT\r\nLO C:\\GT\r\n");
    conf += "NODE=C:\\GT\\NODE" + std::to_string(n) + "\n";
  }
  WriteFile(tmp_ / "work/.keep", "");
  config_ = tmp_ / "kvcall.conf";
  WriteFile(config_, conf + settings);
}

void FrontBoard::SetPassword(const std::string& name, const std::string& password) {
  const std::string path = DataNative(PasswordFileName);
  // A missing file counts as empty text; otherwise the present text is passed in and the whole
  // file written back.
  std::string text = Exists(path) ? ReadFile(path) : std::string();
  WriteFile(path, WithPasswordHash(text, name, HashPassword(password).value()));
}

void FrontBoard::StartCall(CallerHarness& h, const std::vector<std::string>& args) const {
  std::vector<std::string> all = {"--config", config_};
  all.insert(all.end(), args.begin(), args.end());
  h.StartProgram(KAVEL_BIN_DIR "/kvcall", all);
}

std::string FrontBoard::NodeDir(int node) const { return tmp_.path() + "/c/GT/NODE" + std::to_string(node); }
std::string FrontBoard::NodeLockDos(int node) const { return "D:\\KAVEL" + std::to_string(node) + ".LCK"; }
std::string FrontBoard::Log() const {
  const std::string path = DataNative("KVCALL.LOG");
  return Exists(path) ? ReadFile(path) : std::string();
}
std::string FrontBoard::DataNative(const std::string& name) const { return tmp_.path() + "/c/GT/" + name; }

// The time-out applies to each prompt, so the default allows 40 s in all. True means only that the
// password was sent; the program's answer to it is left for the caller to check.
bool LogOn(CallerHarness& h, const std::string& name, const std::string& password, int timeoutMs) {
  if (!h.WaitFor("Your name: ", timeoutMs)) return false;
  h.Consume();
  h.Send(name + "\r");
  if (!h.WaitFor("Password: ", timeoutMs)) return false;
  h.Consume();
  h.Send(password + "\r");
  return true;
}

}  // namespace kavel::test
