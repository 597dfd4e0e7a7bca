#include "door/startup/prepack_run.h"

#include <string>

#include "door/core/context.h"
#include "door/core/door_output.h"
#include "door/terminal/activity_log.h"
#include "door/terminal/output.h"
#include "platform/dos.h"

namespace kavel {

WaitingReply FindWaitingReply(Context& ctx) {
  const std::string& dir = ctx.session.UploadDir;
  const std::string name = ctx.config.BoardId + ".REP";
  if (dos::FileExists(dir + "\\" + name)) return WaitingReply::Waiting;
  const std::string native = dos::NativeSpelling(dir);
  if (!dos::DirectoryExists(dir)) {
    const std::string text = "WARNING: Upload directory [" + dir + "] " +
                             (dos::FileExists(dir) ? "is not a directory" : "does not exist");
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

}  // namespace kavel
