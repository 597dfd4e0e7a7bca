#include "door/startup/main_menu.h"

#include <string>

#include "door/core/context.h"
#include "door/core/version.h"
#include "door/data/board_files.h"
#include "door/download/new_mail_check.h"
#include "door/download/packet_builder.h"
#include "door/menus/conference_select.h"
#include "door/menus/config_editor.h"
#include "door/menus/user_list.h"
#include "door/startup/log_off.h"
#include "door/startup/prepack_run.h"
#include "door/terminal/activity_log.h"
#include "door/terminal/help_files.h"
#include "door/terminal/input.h"
#include "door/terminal/output.h"
#include "door/upload/rep_receive.h"
#include "door/upload/reset_menu.h"

namespace kavel {

namespace {

// A prepack run's one command: the third argument without its "/P", so
// that it begins with the command letter ("D:", "U:").
std::string PrepackWord(Context& ctx) {
  const Session& s = ctx.session;
  const auto& c = s.Colours;
  SendText(ctx, "\r\n");
  SendText(ctx, c.ColourBold + c.ColourYellow + "\xC4\xC4\xC4[PREPACK MODE]\xC4\xC4\xC4" + "\r\n" +
                    c.ColourBold + c.ColourYellow);
  if (s.PrepackCommand == 'D')
    SendText(ctx, "Writing File: " + s.DownloadDir + "\\" + ctx.config.BoardId + ".QWK" + "\r\n");
  else if (s.PrepackCommand == 'U')
    SendText(ctx, "Reading File: " + s.UploadDir + "\\" + ctx.config.BoardId + ".REP" + "\r\n");
  return std::string(1, s.PrepackCommand) + ":";
}

void RunCommand(Context& ctx, const std::string& word) {
  if (word.empty()) return;
  switch (word[0]) {
    case '?':
    case 'H':
      ShowHelp(ctx, "$main", false);
      break;
    case 'C':
      ConfigEditor(ctx);
      break;
    case 'D':
      Download(ctx);
      break;
    case 'G':
      if (ctx.session.Opt.GoodbyeCommand) LogOff(ctx, 'G');
      break;
    case 'L':
      ListUsers(ctx);
      break;
    case 'N':
      NewMailCheck(ctx);
      break;
    case 'Q':
      LogOff(ctx, 'Q');
    case 'R':
      // A terminal starting its own Z-modem upload sends r, z and a line end.
      if (word.size() >= 2 && word[1] == 'Z')
        UploadPacket(ctx, true);
      else
        ResetMenu(ctx);
      break;
    case 'S':
      while (SelectConferences(ctx)) {
      }
      break;
    case 'U':
      UploadPacket(ctx, true);
      break;
    case 'V':
      WriteLog(ctx, "V)ersion");
      SendText(ctx, "\r\n" + ctx.session.Colours.ColourReset + std::string(DoorNameAndVersion));
      break;
    default:
      break;
  }
}

}  // namespace

void MainMenu(Context& ctx) {
  Session& s = ctx.session;
  SetNodeActivity(ctx, "USER ONLINE");
  const auto& c = s.Colours;
  // Without G)oodbye the prompt still ends in the suffix, so that what the
  // caller types is not shown in the prompt colour.
  s.Prompts.MainPrompt2 += s.Opt.GoodbyeCommand
                               ? " " + c.ColourKey + "G" + c.ColourPrompt + ")oodbye" + s.Prompts.PromptSuffix
                               : s.Prompts.PromptSuffix;
  while (true) {
    std::string word = s.PrepackMode ? PrepackWord(ctx)
                                     : AskLine(ctx, s.Prompts.MainPrompt, s.Prompts.MainPrompt2);
    if (s.PrepackMode && s.PrepackCommand == 'U') {
      // No REP waiting is nothing to do; a directory that is not there is
      // a failed run.
      const WaitingReply waiting = FindWaitingReply(ctx);
      if (waiting == WaitingReply::NoDirectory) s.PacketFailed = true;
      if (waiting != WaitingReply::Waiting) LogOff(ctx, 'Q');
    }
    RunCommand(ctx, word);
    if (s.PrepackMode) LogOff(ctx, 'Q');
  }
}

}  // namespace kavel
