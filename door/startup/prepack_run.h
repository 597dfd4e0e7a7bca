// The pieces of a prepack run (/PD:, /PU:) that a call does not have: the
// one command, what a prepack upload finds waiting, and the summary the
// run leaves on the normal screen and in the log.
#pragma once

#include <string>

namespace kavel {

struct Context;

// What a prepack upload finds in its directory before it starts.
enum class WaitingReply {
  Waiting,      // BoardId.REP is there: read it
  None,         // the directory holds none: nothing to do, not a failure
  NoDirectory,  // the directory is missing or a file: the run failed
};

// Looks for BoardId + ".REP" in UploadDir; when it is not there, says so
// on the screen and in the log, with the Linux path looked in.
WaitingReply FindWaitingReply(Context& ctx);

// How the run's one command ended: whether it failed (exit code 4) and
// its summary, lines ending in "\n", already in the log.
struct PrepackEnd {
  bool Failed = false;
  std::string Summary;
};

// The /PD: download or the /PU: upload, then its summary. An upload that
// read its REP to the end renames it in the upload directory.
PrepackEnd RunPrepackCommand(Context& ctx);

// The summary of a prepack run that a fatal error ended.
std::string PrepackFatalSummary(const Context& ctx, const std::string& fatalText);

}  // namespace kavel
