// DIRFIX: the host's message directory without the door's additions.
#include <iostream>
#include <string>

#include "tools/dirfix/dirfix.h"
#include "tools/lone_option.h"

namespace {

// The exit codes in the text repeat what RunDirfix returns, 0 to 3, with 64 added for a refused
// argument, so a change to those codes needs a change here too. The raw string lets the
// backslashes of the DOS paths stand as written.
constexpr const char* HelpText = R"(Writes a copy of the host's GTMDIR.BBS without the door's additions.

Usage: dirfix            (no arguments)
       dirfix --help | --version

Reads GTPATH\GTMDIR.BBS and writes GTPATH\MM\GTMDIR.BBS: the door's
comment lines (";", "KAVEL=" lines included) are left out, and every board
line loses the ",number/name" annotation after its path, which is put in
upper case. Lines that begin with a blank or "." are copied unchanged.
The MM directory must exist.

Environment: GTPATH, the host's directory (C:\GT), through the drive
mapping DOS_DRIVE_X.

Exit codes: 0 written; 1 GTPATH not set; 2 GTMDIR.BBS cannot be opened;
3 the copy cannot be created; 64 an argument other than --help or
--version.
)";

}  // namespace

int main(int argc, char** argv) {
  // A value here means the arguments have settled the run, so its code is returned before any
  // directory file is read or written.
  if (auto code = kavel::AnswerArguments(argc, argv, "dirfix", "DIRFIX " + std::string(kavel::DirfixVersion), HelpText))
    return *code;
  return kavel::RunDirfix(std::cout);
}
