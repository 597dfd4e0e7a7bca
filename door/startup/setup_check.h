// kavel --check: tests a board's setup as the door would meet it, the way
// "nginx -t" tests a web server's, and changes nothing (no log line, no
// file made, no lock taken): the environment and the drive mappings,
// GTPATH, GT.CNF, the drop file when there is one, KAVEL.CNF line by line,
// GTMDIR.BBS, GTPASSWD.BBS, the user files, KAVEL.CTL, the directories the
// door writes, the external programs and the Linux tools behind them, and
// the caller's line.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kavel {

struct SetupFinding {
  enum Level { Ok, Note, Problem };
  Level Kind = Ok;
  std::string Where;  // the Linux path it is about (a file, its line); empty for the environment
  size_t Line = 0;
  std::string Text;  // what, the DOS path, the reason, and the fix where it is known
};

struct SetupReport {
  std::vector<SetupFinding> Findings;
  size_t Problems() const;
};

// The check of the environment the program runs in. `args` are the
// arguments after "--check" and "--verbose": none, or the work drive ("D:").
SetupReport CheckSetup(const std::vector<std::string>& args);

// The report as the program writes it: every problem on standard error as
// "PATH:LINE: message" (or "kavel: message" when no file is concerned),
// then the count; on success one line on standard output. `verbose` adds
// every finding, ok and note included, on standard output.
struct SetupReportOutput {
  std::string Out, Err;
};
SetupReportOutput FormatSetupReport(const SetupReport& report, bool verbose);

// Runs the check and writes its report; the exit code: 0 when nothing is
// wrong, 1 otherwise (2 for arguments it does not take).
int RunSetupCheck(const std::vector<std::string>& args);

}  // namespace kavel
