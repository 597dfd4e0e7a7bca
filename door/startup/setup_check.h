// kavel --check: tests a board's setup as the door would meet it, the way
// "nginx -t" tests a web server's, and changes nothing (no log line, no
// file made, no lock taken): the environment and the drive mappings,
// GTPATH, GT.CNF, the drop file when there is one, KAVEL.CNF line by line,
// GTMDIR.BBS, GTPASSWD.BBS, the user files, KAVEL.CTL, the directories the
// door writes, the external programs and the Linux tools behind them, and
// the caller's line.
#pragma once

#include <string>
#include <vector>

namespace kavel {

struct SetupFinding {
  enum Level { Ok, Note, Problem };
  Level Kind = Ok;
  std::string Text;  // what, the DOS path (and line), the Linux path, the reason
};

struct SetupReport {
  std::vector<SetupFinding> Findings;
  size_t Problems() const;
};

// The check of the environment the program runs in. `args` are the
// arguments after "--check": none, or the work drive ("D:").
SetupReport CheckSetup(const std::vector<std::string>& args);

// One line per finding, then the summary.
std::string SetupReportText(const SetupReport& report);

// Writes the report to standard output; the exit code: 0 when nothing is
// wrong, 1 otherwise (2 for arguments it does not take).
int RunSetupCheck(const std::vector<std::string>& args);

}  // namespace kavel
