// KVUSER: the sysop's editor of the door's KAVEL.CTL.
#include <string>

#include <vector>

#include "tools/kvuser/kvuser_screen.h"
#include "tools/kvuser/password_command.h"
#include "tools/kvuser/user_list.h"
#include "tools/lone_option.h"

namespace {

// Codes 7, 8 and 64 for the password options come from AnswerPasswordCommand, which shares code 1
// with the editor for a file that cannot be used. Keep the list in step with both.
constexpr const char* HelpText = R"(The full-screen editor of the door's user records in KAVEL.CTL.

Usage: kvuser            (no arguments)
       kvuser --password NAME [--stdin]
       kvuser --remove-password NAME
       kvuser --help | --version

Run it in the board's data directory (GT.CNF LR, else the host directory),
the one that holds KAVEL.CTL, USER.CTL and USER.IDX, on the local console
while no caller is in the door. It shows one user record at a time: change
a user's settings, mark users for deletion (one by one or by a global rule
on uses and messages uploaded), find a user, list all users. Saving keeps
the previous file as KAVEL.OLD and deletes the KAVELUSR files of every
dropped user.

--password sets the password NAME logs on with at KAVEL's front end
(kvcall), asked twice without echo, or read as one line from standard
input with --stdin; it is kept hashed (argon2id) in KVCALL.PWD here, which
only the board's user may read. --remove-password takes it away.

Environment: TERM (the console), LANG/LC_TIME (the date order shown).

Exit codes: 0 after quitting; 1 KAVEL.CTL cannot be opened (or USER.IDX,
USER.CTL on saving, KVCALL.PWD); 3 a rename failed; 4 KAVEL.CTL is not of
revision 7 (convert it with kvconv); 5 not enough memory; 6 no user
records; 7 no such host user (--password); 8 no usable password given
(--password); 64 an argument other than those above.
)";

}  // namespace

int main(int argc, char** argv) {
  // Asked first because the password options take a name and are not among the lone options
  // answered below. It returns nothing unless the first argument is --password or
  // --remove-password, so other command lines pass through. The vector keeps argv[0], which puts
  // the option at index 1.
  if (auto code = kavel::AnswerPasswordCommand(std::vector<std::string>(argv, argv + argc))) return *code;
  if (auto code = kavel::AnswerArguments(argc, argv, "kvuser", "KVUSER " + std::string(kavel::KvUserVersion), HelpText))
    return *code;
  // Reached only when neither call above has given a code, so the full-screen editor does not
  // start for a password command, --help or --version.
  return kavel::RunKvUser();
}
