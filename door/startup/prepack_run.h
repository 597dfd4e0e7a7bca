// The pieces of a prepack run (/PD:, /PU:) that a call does not have.
#pragma once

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

}  // namespace kavel
