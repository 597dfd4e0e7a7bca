/*
 * Recognises a command line made of one word, "--help" or "--version", and gives back the text to
 * show for it. Nothing is printed here and no context is needed, so the answer does not depend on
 * the host's files or the environment. An empty result tells the caller of the function to go on
 * with the usual start-up.
 */
#include "door/startup/lone_option.h"

#include "door/core/version.h"

namespace kavel {

namespace {

// Starts with " - " because it is joined straight onto the door's name and version, and ends with
// its own line end. As a raw string it is shown as typed; a closing bracket directly followed by a
// double quote would end it early. The 900 seconds named here repeat DefaultNodeWaitSeconds in
// node_lock.h, so change both together.
constexpr const char* HelpText = R"( - QWK offline-mail door for the GT Power host

Usage:
  kavel OPTIONS DRIVE:                        started by the host for a caller
  kavel OPTIONS DRIVE: /LL:First Last         local logon
  kavel OPTIONS DRIVE: /PD:First Last PATH    prepack download into PATH
  kavel OPTIONS DRIVE: /PU:First Last PATH    prepack upload from PATH
  kavel --check [--verbose] [DRIVE:]          test the setup, change nothing
  kavel --help | --version

OPTIONS is a string of at least one option letter from
.2ABCDEFGHILMNOPQRSUVWXYZ ("." changes nothing). DRIVE: is the work
drive; the node's KAVEL<n>.WRK is made there. A one-word name is written
"First ;". PATH is a DOS path. A last word QWK or BW after a prepack run's
PATH forces that run's packet format (else the caller's own choice, QWK
unless the caller chose Blue Wave).

Environment:
  PATH          searched for the external programs (PKZIP, PKUNZIP, ARJ,
                LHA, GSZ/DSZ) after KAVEL's own directory
  GTPATH        the host's directory in DOS form, e.g. C:\GT
  COMSPEC       the command interpreter; unset: KAVEL's own "command"
  DOS_DRIVE_X   the Linux directory that stands for drive X:
  DOS_COM<n>    the caller's line behind COM n: a tty, fd:N, fd:R,W or
                stdio; telnet:fd:N, telnet:fd:R,W or telnet:stdio for a
                bare connection from a telnet client (the door speaks telnet)

  KAVEL_NODE_WAIT
                seconds a prepack run waits for a node in use (900)

Exit codes:
  0  end of the run: a call or local logon logged off (also after a fatal
     error, which is logged); a prepack run that wrote or read its packet,
     found no new mail or no reply packet waiting
  1  the same with option H; PATH or GTPATH not set
  2  wrong command line
  3  the drop file or GT.CNF cannot be read
  4  a prepack run that failed: a fatal error (a node in use included), or
     a packet that could not be written or read

kavel --check tests the environment and drive mappings, GT.CNF, the drop
file, KAVEL.CNF line by line, GTMDIR.BBS, GTPASSWD.BBS, the user files,
KAVEL.CTL, the directories the door writes, the external programs, the
Linux tools behind them and the caller's line, as the door would meet
them, and changes nothing. Each problem is a line "PATH:LINE: message" on
standard error (the Linux path of the file, or "kavel:" for the
environment), with the fix where it is known; a setup without problems is
one line. --verbose lists every finding. Exit code 0 when nothing is
wrong, 1 otherwise.

See kavel(8), kavel.cnf(5) and the sysop guide in the KAVEL documentation.
)";

}  // namespace

// The count is tested first, so args[0] is read only when it exists. The match is exact, case
// included: "--HELP" or "--help D:" gives nullopt.
std::optional<std::string> LoneOptionText(const std::vector<std::string>& args) {
  if (args.size() != 1) return std::nullopt;
  // The name and version carry no line end of their own here, so one is added.
  if (args[0] == "--version") return std::string(DoorNameAndVersion) + "\n";
  if (args[0] == "--help") return std::string(DoorNameAndVersion) + HelpText;
  return std::nullopt;
}

}  // namespace kavel
