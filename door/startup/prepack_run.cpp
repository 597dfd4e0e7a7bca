/*
 * Carries out the single job of a prepack run and boils its outcome down to a failure flag and one
 * summary line. A download is run first and its report then put into words. An upload first looks
 * for a waiting reply packet, reads it, words the tally and, when all went well, renames the
 * packet. The results leave through Ended, which logs the line and hands it back for the menu to
 * pass on; a run ended by a fatal error gets its line from PrepackFatalSummary instead.
 */
#include "door/startup/prepack_run.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "door/core/context.h"
#include "door/core/door_output.h"
#include "door/download/download_command.h"
#include "door/external/transfer_programs.h"
#include "door/records/text_helpers.h"
#include "door/terminal/activity_log.h"
#include "door/terminal/clock.h"
#include "door/terminal/output.h"
#include "door/upload/rep_receive.h"
#include "platform/dos.h"

namespace kavel {

namespace {

// Gives both spellings, the DOS path and the Linux one in brackets, since whoever reads the
// summary may be working from either side.
std::string Located(const std::string& path) { return path + " (" + dos::NativeSpelling(path) + ")"; }

// Returns 0 when the path has no Linux spelling or stat fails, so a missing file looks like an
// empty one. The size is used only in the summary's wording.
uint64_t SizeOf(const std::string& path) {
  struct stat st;
  const std::string native = dos::NativeSpelling(path);
  return !native.empty() && stat(native.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// Only exactly 1 takes the singular: "1 message", but "0 messages".
std::string Count(uint32_t n, const char* one, const char* many) {
  return NumberText(static_cast<int32_t>(n)) + " " + (n == 1 ? one : many);
}

// Any command letter but 'U' reads as a download.
std::string Head(const Context& ctx) {
  const Session& s = ctx.session;
  return std::string(s.PrepackCommand == 'U' ? "Prepack upload" : "Prepack download") + " for " + s.CallerName + ": ";
}

// A copy the download could not take back: the sysop must remove it, or
// the caller gets its messages twice.
std::string LeftBehind(const Context& ctx, const DownloadReport& report) {
  if (!report.CopyLeft) return "";
  return "; the copy left in " + Located(ctx.session.DownloadDir) +
         " does not count: remove it, the next packet brings its messages again";
}

// Cases that return give the whole line; cases that break set only `why`, which the last line puts
// after "no packet: ". Whether the run counts as failed is not decided here but by
// report.Outcome().
std::string DownloadSummary(Context& ctx, const DownloadReport& report) {
  const Session& s = ctx.session;
  // A lambda, so that the packet's size is looked up only for the two reasons where a packet was
  // written.
  auto written = [&] {
    const std::string packet = s.DownloadDir + "\\" + report.ArchiveName;
    return Head(ctx) + Located(packet) + ", " + Count(report.Build.Messages, "message", "messages") + ", " +
           Count(static_cast<uint32_t>(SizeOf(packet)), "byte", "bytes");
  };
  std::string why;
  switch (report.Why) {
    case DownloadReason::Sent: return written();
    // The packet itself did go out, so its details are kept and the failed reply is added behind
    // them.
    case DownloadReason::ReplyFailed:
      return written() + "; the reply packet that came back could not be read (see above and the log)";
    case DownloadReason::NothingNew: return Head(ctx) + "no packet, no new messages";
    case DownloadReason::BuildStopped: return Head(ctx) + "no packet, the build was stopped";
    case DownloadReason::BackToMenu:
    case DownloadReason::SendCancelled: return Head(ctx) + "no packet, the send was cancelled";
    case DownloadReason::NoDownloadDirectory:
      why = "the download directory " + Located(s.DownloadDir) + " is not there";
      break;
    case DownloadReason::CompressionFailed:
      why = "the packet could not be compressed (the log has the archiver's error)";
      break;
    case DownloadReason::Refused:
      why = "the packet was refused, for too little time left or the day's download limit";
      break;
    // Cause and the note on a left copy are both optional; with neither, the line ends after the
    // directory.
    case DownloadReason::TransferFailed:
      why = "the packet was not copied whole into " + Located(s.DownloadDir) +
            (report.Cause.empty() ? "" : ": " + report.Cause) + LeftBehind(ctx, report);
      break;
    case DownloadReason::TransferListNotWritten:
      why = "the host's transfer list " + Located(TransferListPath(ctx)) + " could not be written";
      break;
    // Without saved pointers the next packet brings the same messages again. What differs is the
    // copy: if it is still there the sysop is told to remove it, otherwise the line says it is
    // already gone.
    case DownloadReason::CommitFailed:
      why = "the pointers could not be saved: " + report.Cause +
            (report.CopyLeft ? LeftBehind(ctx, report)
                             : "; the packet was removed from " + Located(s.DownloadDir) +
                                   ", and the next one brings its messages again");
      break;
  }
  return Head(ctx) + "no packet: " + why;
}

// Reads for example "3 replies posted (1 diverted to the sysop), 0 refused as duplicates, 1
// control message handled". The count of other refusals appears only when it is not 0, and a
// failed upload gives no counts at all.
std::string UploadSummary(Context& ctx, UploadOutcome outcome, const UploadTally& t) {
  const std::string rep = Located(ctx.session.UploadDir + "\\" + ReplyPacketName(ctx));
  if (outcome == UploadOutcome::Failed) return Head(ctx) + rep + " could not be read (see above and the log)";
  return Head(ctx) + rep + ": " + Count(t.Posted, "reply", "replies") + " posted (" +
         NumberText(t.Diverted) + " diverted to the sysop), " + NumberText(t.Duplicates) +
         " refused as duplicates, " + (t.Refused ? NumberText(t.Refused) + " refused (unknown area or text file), " : "") +
         Count(t.ControlMessages, "control message", "control messages") + " handled";
}

// The name a posted REP is kept under: NONAME.REP.20240501-041502.OK, and
// -2, -3... after the stamp when one run follows another within a second.
std::string PostedName(Context& ctx, const std::string& rep) {
  // The clock is read once, so that date and time in the stamp belong to the same moment.
  const DateTime t = ClockNow(ctx);
  // Two digits for each part (5 becomes "05") keep the stamps equally long, so that the names sort
  // by time.
  auto two = [](int n) { return ZeroPad(std::to_string(n), 2); };
  const std::string stamped = rep + "." + std::to_string(t.Year) + two(t.Month) + two(t.Day) + "-" + two(t.Hour) +
                              two(t.Minute) + two(t.Second);
  std::string name = stamped + ".OK";
  // The first clash gives "-2", as the plain stamp stands for the first file. The bound ends the
  // search at "-99".
  for (int n = 2; n < 100 && dos::FileExists(ctx.session.UploadDir + "\\" + name); ++n)
    name = stamped + "-" + std::to_string(n) + ".OK";
  return name;
}

// A REP whose replies have all been dealt with goes out of the way of the
// next run, which would only refuse each one again as a duplicate; the
// sysop keeps it, renamed. What the summary adds about it.
std::string SetAsidePostedRep(Context& ctx) {
  const std::string rep = ReplyPacketName(ctx);
  const std::string from = ctx.session.UploadDir + "\\" + rep;
  const std::string name = PostedName(ctx, rep);
  const std::string to = ctx.session.UploadDir + "\\" + name;
  if (dos::Result e = dos::RenameFile(from, to); e.Failed()) {
    // Saved before the calls below, which may change errno.
    const int err = errno;
    const std::string facts = dos::ErrorFacts(from, e, err);
    WriteLog(ctx, "Cannot rename [" + from + "] to [" + name + "] (" + facts + ")");
    // The warning about the next run is added only if the REP is still under its old name.
    return "; not renamed to " + name + " (" + facts + ")" +
           (dos::FileExists(from) ? ", so the next run reads it again" : "");
  }
  WriteLog(ctx, "Renamed [" + from + "] to [" + name + "]");
  return "; renamed to " + name;
}

// The log gets the bare line; the summary gets a line end, as it is meant for the screen.
PrepackEnd Ended(Context& ctx, bool failed, const std::string& line) {
  WriteLog(ctx, line);
  return PrepackEnd{failed, line + "\n"};
}

}  // namespace

// Looks for the packet first and examines the directory only when it is not found. The two misses
// are kept apart because RunPrepackCommand treats a missing directory as a failure and an absent
// packet as a normal end. Both are told on the screen and in the log.
WaitingReply FindWaitingReply(Context& ctx) {
  const std::string& dir = ctx.session.UploadDir;
  const std::string name = ReplyPacketName(ctx);
  if (dos::FileExists(dir + "\\" + name)) return WaitingReply::Waiting;
  const std::string native = dos::NativeSpelling(dir);
  if (!dos::DirectoryExists(dir)) {
    const std::string text = "WARNING: Upload directory [" + dir + "] " +
                             (dos::FileExists(dir) ? "is not a directory" : "does not exist");
    // An empty Linux spelling means the drive is not mapped, so the note on that is shown instead
    // of a path.
    const std::string facts = native.empty() ? dos::UnmappedDriveNote(dir) : native;
    RedLine(ctx, text, LineBreak::Before);
    SendText(ctx, facts + "\r\n");
    WriteLog(ctx, text + " (" + facts + ")");
    return WaitingReply::NoDirectory;
  }
  const std::string text = "No reply packet waiting in " + dir;
  const std::string facts = native + " holds no " + name;
  SendText(ctx, "\r\n" + ctx.session.Colours.ColourText + text + "\r\n" + facts + "\r\n" +
                    ctx.session.Colours.ColourReset);
  WriteLog(ctx, text + " (" + facts + ")");
  return WaitingReply::None;
}

// Anything but 'D' is handled as an upload, so the caller must have checked the letter, as
// MainMenu does.
PrepackEnd RunPrepackCommand(Context& ctx) {
  if (ctx.session.PrepackCommand == 'D') {
    const DownloadReport report = DownloadWithReport(ctx);
    return Ended(ctx, report.Outcome() == DownloadOutcome::Failed, DownloadSummary(ctx, report));
  }
  const std::string& dir = ctx.session.UploadDir;
  switch (FindWaitingReply(ctx)) {
    case WaitingReply::None:
      // Not a failure: a scheduled run that finds nothing to read should not raise an alarm
      // through its exit code.
      return Ended(ctx, false, Head(ctx) + "no reply packet waiting in " + Located(dir));
    case WaitingReply::NoDirectory:
      return Ended(ctx, true, Head(ctx) + "the upload directory " + Located(dir) + " is not there");
    case WaitingReply::Waiting:
      break;
  }
  // Filled in by UploadPacket and needed for the counts in the summary.
  UploadTally tally;
  const UploadOutcome outcome = UploadPacket(ctx, &tally);
  // Done: every reply was posted, refused or handled. A packet that could
  // not be read, or one a fatal error cut short, stays for the next run.
  std::string summary = UploadSummary(ctx, outcome, tally);  // names the REP as found
  if (outcome == UploadOutcome::Done) summary += SetAsidePostedRep(ctx);
  return Ended(ctx, outcome == UploadOutcome::Failed, summary);
}

// Unlike Ended this writes nothing to the log; it only builds the text. It adds the line end
// itself, so fatalText should come without one.
std::string PrepackFatalSummary(const Context& ctx, const std::string& fatalText) {
  return Head(ctx) + "ended by " + fatalText + "\n";
}

}  // namespace kavel
