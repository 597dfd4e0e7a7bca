#include "door/startup/main_menu.h"

#include <string>
#include <utility>

#include "door/core/context.h"
#include "door/core/fatal_error.h"
#include "door/core/version.h"
#include "door/data/node_activity.h"
#include "door/download/download_command.h"
#include "door/download/new_mail_check.h"
#include "door/download/packet_format.h"
#include "door/menus/conference_select.h"
#include "door/menus/config_editor.h"
#include "door/menus/user_list.h"
#include "door/startup/prepack_run.h"
#include "door/terminal/activity_log.h"
#include "door/terminal/help_files.h"
#include "door/terminal/output.h"
#include "door/terminal/prompts.h"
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
    SendText(ctx, "Writing File: " + s.DownloadDir + "\\" + NextPacketName(ctx) + "\r\n");
  else if (s.PrepackCommand == 'U')
    SendText(ctx, "Reading File: " + s.UploadDir + "\\" + ReplyPacketName(ctx) + "\r\n");
  return std::string(1, s.PrepackCommand) + ":";
}

// What a command came to: whether it ends the call (G, Q) and whether its
// job failed.
struct CommandResult {
  std::optional<char> LogOff;
  bool Failed = false;
};

CommandResult RunCommand(Context& ctx, const std::string& word) {
  CommandResult result;
  if (word.empty()) return result;
  switch (word[0]) {
    case '?':
    case 'H':
      ShowHelp(ctx, "$main", false);
      break;
    case 'C':
      ConfigEditor(ctx);
      break;
    case 'D':
      result.Failed = Download(ctx) == DownloadOutcome::Failed;
      break;
    case 'G':
      if (ctx.session.Opt.GoodbyeCommand) result.LogOff = 'G';
      break;
    case 'L':
      ListUsers(ctx);
      break;
    case 'N':
      NewMailCheck(ctx);
      break;
    case 'Q':
      result.LogOff = 'Q';
      break;
    case 'R':
      // A terminal starting its own Z-modem upload sends r, z and a line end.
      if (word.size() >= 2 && word[1] == 'Z')
        result.Failed = UploadPacket(ctx) == UploadOutcome::Failed;
      else
        ResetMenu(ctx);
      break;
    case 'S':
      while (SelectConferences(ctx)) {
      }
      break;
    case 'U':
      result.Failed = UploadPacket(ctx) == UploadOutcome::Failed;
      break;
    case 'V':
      WriteLog(ctx, "V)ersion");
      SendText(ctx, "\r\n" + ctx.session.Colours.ColourReset + std::string(DoorNameAndVersion));
      break;
    default:
      break;
  }
  return result;
}

}  // namespace

MenuEnd MainMenu(Context& ctx) {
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
    // Cron and the sysop's scripts run the prepack runs and must learn
    // that one could not write or read its packet, and what it came to.
    if (s.PrepackMode && (s.PrepackCommand == 'D' || s.PrepackCommand == 'U')) {
      PrepackEnd end = RunPrepackCommand(ctx);
      return MenuEnd{'Q', end.Failed ? std::optional<int>(ExitPrepackFailed) : std::nullopt, std::move(end.Summary)};
    }
    const CommandResult result = RunCommand(ctx, word);
    if (result.LogOff) return MenuEnd{*result.LogOff, {}, {}};
    if (s.PrepackMode) return MenuEnd{'Q', result.Failed ? std::optional<int>(ExitPrepackFailed) : std::nullopt, {}};
  }
}

}  // namespace kavel
