// KVCONV: the control-file converter.
#include <unistd.h>

#include <ctime>
#include <iostream>
#include <string>

#include "tools/kvconv/kvconv.h"
#include "tools/lone_option.h"

namespace {

// Codes 1 to 7 are the error numbers KvConvErrorText words, so a new error number there needs a
// line here as well.
constexpr const char* HelpText = R"(Converts an older door control file to the current one.

Usage: kvconv            (no arguments; it asks which conversion)
       kvconv --help | --version

Run it once, when moving a board to this door, in the board's data
directory (the one that holds the control file and the host's USER.CTL
and USER.IDX), while no caller is in the door. The conversions:
  1  TELDO.CTL (TELDO) to KAVEL.CTL of release 1.0 (Revision 6)
  2  TELDO.CTL to the current KAVEL.CTL (Revision 7, KAVELUSR files)
  3  KAVEL.CTL of release 1.0 to the current one
Users the host does not know are dropped. The result is written to
KAVEL.NEW and renamed to KAVEL.CTL at the end; an existing KAVEL.CTL is
set aside as KAVEL10.CTL or KAVEL11.CTL, or overwritten if you say so.

Exit codes: 0 done, quit, or declined; 1 cannot open a file (also after A
at the overwrite question); 2 cannot create a file; 3 a rename failed;
4 a file of the wrong revision; 5 no KAVEL.CTL here; 6 KAVEL.CTL of an
unknown revision; 7 cannot create the KAVELUSR directory; 64 an argument
other than --help or --version.
)";

}  // namespace

int main(int argc, char** argv) {
  // Answered before the console exists, so --help and --version neither clear the screen nor ask
  // for a conversion.
  if (auto code = kavel::AnswerArguments(argc, argv, "kvconv", "KVCONV " + std::string(kavel::KvConvVersion), HelpText))
    return *code;
  // Whether standard output is a terminal decides if screen moves are sent as ANSI sequences;
  // output sent to a file gets plain lines instead.
  kavel::ToolConsole con(std::cin, std::cout, isatty(STDOUT_FILENO) != 0);
  // The clock is read once, so every last-use text of TELDO is dated against the same moment
  // however long the sysop takes to answer.
  return kavel::RunKvConv(con, std::time(nullptr));
}
