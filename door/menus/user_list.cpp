/*
 * Walks the caller records and prints a line for each, pausing when the screen is full. The
 * callback given to ReadAllRecords shares the line count and the stop flag across records, since
 * it returns nothing and cannot end the walk itself. When the caller goes on after a pause, the
 * screen is cleared and the heading sent again.
 */
#include "door/menus/user_list.h"

#include <string>

#include "door/core/context.h"
#include "door/data/control_file.h"
#include "door/data/node_activity.h"
#include "door/records/text_helpers.h"
#include "door/terminal/activity_log.h"
#include "door/terminal/output.h"
#include "door/terminal/prompts.h"

namespace kavel {

namespace {

constexpr int ScreenLines = 22;

std::string Header(const Context& ctx) {
  const ColourTable& c = ctx.session.Colours;
  return c.ColourBold + c.ColourYellow + "  Date     Time   Used   Speed   QwkDn  MsgUp  Name" + "\r\n" +
         c.ColourRed + RepeatChar(77, '\xC4') + "\r\n";
}

// Kilobytes up to 99999, then megabytes rounded.
std::string DownloadedText(int32_t kb) {
  // 99999 stays in K, while 100000 gives (100000 + 512) / 1024 = 98 M; the 512 rounds to the
  // nearest.
  if (kb < 100000) return PadLeft(NumberText(kb), 5) + "K  ";
  return PadLeft(NumberText((kb + 512) / 1024), 5) + "M  ";
}

std::string UserLine(const Context& ctx, const ControlRecord& r) {
  const ColourTable& c = ctx.session.Colours;
  // The caller's own line gets another colour; UpperText makes the comparison with CallerKey
  // independent of the case stored in the record.
  const bool own = UpperText(r.UserName) == ctx.session.CallerKey;
  return (own ? c.ColourValue : c.ColourText) + FormatDate(ctx, r.LastUsed, false) + "  " +
         FormatTime(ctx, r.LastUsed, false) + "  " + PadLeft(NumberText(r.TimesUsed), 5) + "  " +
         PadLeft(NumberText(r.Bps), 6) + "  " + DownloadedText(r.KbDownloaded) +
         PadLeft(NumberText(r.MsgsUploaded), 5) + "  " + ProperName(r.UserName) + c.ColourReset +
         "\r\n";
}

}  // namespace

void ListUsers(Context& ctx) {
  WriteLog(ctx, "L)ist users");
  SetNodeActivity(ctx, "LIST USERS");
  SendText(ctx, ctx.session.Colours.ColourReset + "\r\n" + Header(ctx));
  int lines = 2;
  bool stopped = false;
  // The records are read into a copy: the caller's own record in memory
  // stays as it is.
  ReadAllRecords(ctx, [&](const ControlRecord& r, uint32_t) {
    if (stopped) return;
    SendText(ctx, UserLine(ctx, r));
    // Counting starts at 2 for the heading, so the 21st user makes 23 and brings the question,
    // even if no record follows.
    if (++lines <= ScreenLines) return;
    if (AskMore(ctx)) {
      SendText(ctx, "\x1b[2J" + Header(ctx));
      lines = 2;
    } else {
      // Moves back to column 1 and erases the question.
      SendText(ctx, "\x1b[80D\x1b[K");
      stopped = true;
    }
  });
}

}  // namespace kavel
