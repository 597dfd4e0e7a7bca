// kvuser --password: the front end's password of a host user, kept as a
// hash in KVCALL.PWD that only the board's user may read.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "door/records/caller_passwords.h"
#include "platform/password_hash.h"
#include "tests/support/shell_command.h"
#include "tests/tools/tools_board.h"

namespace kavel::test {
namespace {

// printf %s adds no line end, so a test decides whether the password ends in LF, CR LF or nothing.
// The input is quoted here, but `args` goes to the shell as it is and must bring its own quotes.
// The pipeline's exit code is that of kvuser.
std::string Kvuser(const std::string& args, const std::string& input) {
  return "printf %s " + ShellQuoted(input) + " | " KAVEL_BIN_DIR "/kvuser " + args + " 2>&1";
}

TEST(KvUserPassword, SetsReplacesAndRemovesAHashedPassword) {
  ToolsBoard board;
  std::vector<fixture::User> users = {HostUser("JOHN DOE"), HostUser("RITA VANCE")};
  board.WriteHostUsers(users);

  // The host has the name in capitals with one blank; lower case and a double blank must still
  // find it.
  ShellResult set = RunShell(Kvuser("--password 'john  doe' --stdin", "first-secret\n"));
  ASSERT_EQ(set.exitCode, 0) << set.out;
  struct stat st;
  ASSERT_EQ(stat(board.Path(PasswordFileName).c_str(), &st), 0);
  // The mask removes the file type bits and leaves the permissions: read and write for the owner
  // only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string text = board.Read(PasswordFileName);
  EXPECT_EQ(text.find("first-secret"), std::string::npos);
  auto hash = FindPasswordHash(text, "JOHN DOE");
  ASSERT_TRUE(hash);
  EXPECT_TRUE(PasswordMatches(*hash, "first-secret"));
  // Differs only in the case of the last letter.
  EXPECT_FALSE(PasswordMatches(*hash, "first-secreT"));

  // The CR must not become part of the password, as the check below matches without it.
  ASSERT_EQ(RunShell(Kvuser("--password 'RITA VANCE' --stdin", "rita-secret\r\n")).exitCode, 0);
  ASSERT_EQ(RunShell(Kvuser("--password 'JOHN DOE' --stdin", "second-secret\n")).exitCode, 0);
  const std::string after = board.Read(PasswordFileName);
  EXPECT_TRUE(PasswordMatches(FindPasswordHash(after, "JOHN DOE").value(), "second-secret"));
  EXPECT_TRUE(PasswordMatches(FindPasswordHash(after, "RITA VANCE").value(), "rita-secret"));

  // Removing one user leaves the other's entry in place.
  ASSERT_EQ(RunShell(Kvuser("--remove-password 'John Doe'", "")).exitCode, 0);
  EXPECT_FALSE(FindPasswordHash(board.Read(PasswordFileName), "JOHN DOE"));
  EXPECT_TRUE(FindPasswordHash(board.Read(PasswordFileName), "RITA VANCE"));
}

// Code 7 means an unknown user, 8 a password that is too short, empty or too long, and 64 a wrong
// command line. The cases share one board, so a password file written by one of them would also
// fail those after it.
TEST(KvUserPassword, RefusesWhatCannotBeAPassword) {
  ToolsBoard board;
  std::vector<fixture::User> users = {HostUser("JOHN DOE")};
  board.WriteHostUsers(users);
  struct Case {
    const char* Args;
    std::string Input;
    int Code;
  };
  for (const Case& c : {Case{"--password 'NOBODY HERE' --stdin", "a-good-secret\n", 7},
                        Case{"--password 'JOHN DOE' --stdin", "short\n", 8},
                        Case{"--password 'JOHN DOE' --stdin", "", 8},
                        Case{"--password 'JOHN DOE' --stdin", std::string(200, 'x') + "\n", 8},
                        Case{"--password 'JOHN DOE' --stdn", "a-good-secret\n", 64},
                        Case{"--password", "", 64}}) {
    ShellResult r = RunShell(Kvuser(c.Args, c.Input));
    EXPECT_EQ(r.exitCode, c.Code) << c.Args << ": " << r.out;
    EXPECT_FALSE(board.Exists(PasswordFileName)) << c.Args;
  }
}

}  // namespace
}  // namespace kavel::test
