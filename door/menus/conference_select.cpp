/*
 * Lets the caller pick a group of conferences and work on it page by page. AskFilter fills a
 * Selection and returns true only when that holds an entry; SelectConferences then draws its pages
 * and passes the join, unjoin, pointer and flag commands to the OnPage functions. Those ask for a
 * conference, change its entry in the shared table and repaint just the cells concerned, found
 * through the ListPosition that BuildSelection stored. Each way out of the pages goes through
 * Leave, which saves the settings.
 */
#include "door/menus/conference_select.h"

#include <string>
#include <vector>

#include "door/core/context.h"
#include "door/data/conference_table.h"
#include "door/data/control_file.h"
#include "door/data/joins.h"
#include "door/data/node_activity.h"
#include "door/menus/conference_page.h"
#include "door/menus/network_info.h"
#include "door/records/text_helpers.h"
#include "door/terminal/activity_log.h"
#include "door/terminal/conference_welcome.h"
#include "door/terminal/help_files.h"
#include "door/terminal/line_input.h"
#include "door/terminal/output.h"
#include "door/terminal/prompts.h"

namespace kavel {

namespace {

constexpr size_t PageSize = 30;
constexpr size_t HalfPage = 15;
// DrawPage fills rows 1 to 18 (heading, rule, fifteen entry rows, rule) and leaves the cursor here
// on row 20, so prompts and replies stay clear of the entries.
constexpr int CommandRow = 20;
constexpr int ReplyRow = 22;
constexpr char Esc = 0x1b;
constexpr char Redraw = '\xff';
constexpr char Rule = '\xC4';

// Indexed by ScanMode. Each text is three characters wide, so that ShowFlag covers the old flag
// completely.
const char* const ScanModeTexts[] = {"SKP", "YOU", "Y/A", "ALL"};

// The mode may come from stored settings, so a value above 3 gives a text of the same width
// instead of reading past the table.
std::string ScanModeText(uint8_t mode) { return mode < 4 ? ScanModeTexts[mode] : "???"; }

// The conferences of the caller's filter, in table order; an entry's
// ListPosition is its index here (NoConference when it is not selected).
// The table is complete before the menu runs, so the pointers hold.
struct Selection {
  std::vector<Conference*> Entries;
  // Stays a multiple of PageSize. FlagPlace depends on that, as it works out the cell from
  // ListPosition alone.
  size_t First = 0;  // the page shown begins with this entry
};

std::string Red(const Context& ctx) {
  return ctx.session.Colours.ColourBold + ctx.session.Colours.ColourRed;
}

void Sorry(Context& ctx, const std::string& text) { SendText(ctx, Red(ctx) + "SORRY: " + text); }

// Entries that do not match are written too, or a position left by an earlier filter would remain.
// With matches at the first and third of three entries, the positions become 0, NoConference and
// 1.
template <typename Match>
void BuildSelection(Context& ctx, Selection& sel, Match match) {
  sel.Entries.clear();
  sel.First = 0;
  for (Conference& c : ctx.conferences.Entries) {
    if (match(c)) {
      c.ListPosition = static_cast<uint16_t>(sel.Entries.size());
      sel.Entries.push_back(&c);
    } else {
      c.ListPosition = NoConference;
    }
  }
}

void ShowTitle(Context& ctx) {
  const ColourTable& c = ctx.session.Colours;
  SendText(ctx, "\r\n" + c.ColourBold + c.ColourYellow + "Select conferences" + "\r\n" + Red(ctx) +
                    RepeatChar(18, Rule) + "\r\n" + c.ColourText +
                    "This function allows you to list conferences available on this board." +
                    "\r\n");
}

// The filter prompt, until a selection is made (true) or the caller leaves.
bool AskFilter(Context& ctx, Selection& sel) {
  const ColourTable& c = ctx.session.Colours;
  while (true) {
    SendText(ctx, "\r\n" + c.ColourText + "Networks: " + c.ColourKey + ctx.config.NetworkList);
    std::string answer = AskLine(ctx, ctx.session.Prompts.SelectPrompt, "");
    // A single character is a command; any other answer is taken as a network ID.
    if (answer.size() == 1) {
      const char key = answer[0];
      if (key == Esc || key == 'M') return false;
      if (key == '?' || key == 'H') {
        ShowHelp(ctx, "$selcon", false);
        continue;
      }
      // J takes everything but NotJoined, so a conference whose join is still pending is listed
      // under J and not under U.
      if (key == 'A') BuildSelection(ctx, sel, [](const Conference&) { return true; });
      else if (key == 'J') BuildSelection(ctx, sel, [](const Conference& e) { return e.State != NotJoined; });
      else if (key == 'U') BuildSelection(ctx, sel, [](const Conference& e) { return e.State == NotJoined; });
      else continue;
      // The pages need at least one entry: AskConference reads Entries[First], and the P command
      // subtracts one from the count.
      if (!sel.Entries.empty()) return true;
      SendText(ctx, "\r\n");
      Sorry(ctx, "There are no matches");
      continue;
    }
    // Only the first two characters count. An empty answer passes through here as an empty ID, and
    // when nothing matches it, the prompt simply comes again without a message, as it does after
    // an answer of three or more characters.
    const std::string id = answer.substr(0, 2);
    BuildSelection(ctx, sel, [&id](const Conference& e) { return e.NetId == id; });
    if (!sel.Entries.empty()) return true;
    if (answer.size() == 2) {
      SendText(ctx, "\r\n");
      Sorry(ctx, "There are no matches for Network ID: " + id);
    }
  }
}

// The 39 characters of one page entry.
std::string EntryText(const Context& ctx, const Conference& e) {
  const ColourTable& c = ctx.session.Colours;
  std::string flag;
  if (e.State == Joined) flag = c.ColourValue + ScanModeText(e.ScanMode);
  else if (e.State == JoinPending) flag = c.ColourPlain + "PND";
  else flag = c.ColourText + "---";
  // With a two-character NetId the widths are 5+2+2+1+13+6+6+1+3 = 39. The name is padded and then
  // cut to 13, so a long one cannot shift the numbers and the flag that FlagPlace and ShowLastRead
  // address by column.
  return c.ColourText + PadLeft(NumberText(e.Number), 5) + "  " + e.NetId + "/" +
         PadRight(e.Name, 13).substr(0, 13) + PadLeft(NumberText(e.High), 6) +
         PadLeft(NumberText(e.LastRead), 6) + " " + flag;
}

void DrawPage(Context& ctx, const Selection& sel) {
  const ColourTable& c = ctx.session.Colours;
  std::string text = "\x1b[2J" + c.ColourBold + c.ColourYellow +
                     "  Num Net/Conference     High LstRd Flg   Num Net/Conference     High LstRd Flg" +
                     "\r\n" + Red(ctx) + RepeatChar(79, Rule) + "\r\n";
  // Entries run down the left half and then down the right. On the second page of 47 entries the
  // left half holds indexes 30 to 44 and the right 45 and 46; rows without an entry are still
  // sent, which keeps the closing rule on row 18.
  for (size_t row = 0; row < HalfPage; ++row) {
    const size_t left = sel.First + row, right = left + HalfPage;
    if (left < sel.Entries.size()) text += EntryText(ctx, *sel.Entries[left]);
    if (right < sel.Entries.size()) text += " " + EntryText(ctx, *sel.Entries[right]);
    text += "\r\n";
  }
  text += Red(ctx) + RepeatChar(79, Rule) + "\r\n\r\n";
  SendText(ctx, text);
}

// Where an entry's flag column stands on its page.
struct Place {
  int Row, Col;
};

// Two heading rows come before the entries, so the first one stands on row 3. For ListPosition 47,
// b is 47 % 30 + 1 = 18, which is past the left half and gives row 5, column 77. The entry must be
// on the page shown.
Place FlagPlace(const Conference& e) {
  const int b = e.ListPosition % PageSize + 1;
  return b <= static_cast<int>(HalfPage) ? Place{b + 2, 37} : Place{b - 13, 77};
}

void ShowFlag(Context& ctx, const Conference& e, const std::string& text) {
  Place p = FlagPlace(e);
  SendAt(ctx, p.Row, p.Col, ctx.session.Colours.ColourKey + text);
}

// The number is five wide and a space parts it from the flag, so it starts six columns before it:
// column 31 or 71.
void ShowLastRead(Context& ctx, const Conference& e) {
  Place p = FlagPlace(e);
  SendAt(ctx, p.Row, p.Col - 6, ctx.session.Colours.ColourKey + PadLeft(NumberText(e.LastRead), 5));
}

// A conference number asked on the command row and checked against the
// page; none after Esc or a refusal (shown on the reply row).
Conference* AskConference(Context& ctx, Selection& sel, const std::string& prompt) {
  while (true) {
    SendText(ctx, RowHome(CommandRow));
    uint16_t number = 0;
    // The limits here are those of the whole table; PickOnPage then narrows the number to the
    // page.
    const NumberAnswer status = AskNumber(ctx, prompt, ctx.conferences.LowestNumber,
                                          ctx.conferences.HighestNumber, false, number);
    // The page is drawn again before the question is repeated, and nothing has been changed yet.
    if (status == NumberAnswer::AskAgain) {
      DrawPage(ctx, sel);
      continue;
    }
    if (status == NumberAnswer::Escape) return nullptr;
    SendText(ctx, RowHome(ReplyRow));
    return PickOnPage(ctx, number, sel.Entries[sel.First]);
  }
}

// The text is sent without a position: it relies on AskConference having moved the cursor to the
// reply row.
bool RefuseUnjoined(Context& ctx, const Conference& e) {
  if (e.State == Joined) return false;
  const ColourTable& c = ctx.session.Colours;
  const std::string why = e.State == JoinPending
                              ? "SORRY: The Sysop must approve your access to conference "
                              : "SORRY: You are not joined to conference ";
  SendText(ctx, Red(ctx) + why + c.ColourValue + ConferenceTitle(e));
  return true;
}

// The second prompt of L and F: a redraw request resumes the same command
// for the same conference through the type-ahead.
void Resume(Context& ctx, Selection& sel, char command, const Conference& e) {
  // For L on conference 12 this leaves "L 12": the browse prompt takes the L, the number prompt
  // takes the 12, and the caller is back at the second question.
  ctx.terminal.TypeAhead = std::string(1, command) + " " + NumberText(e.Number);
  DrawPage(ctx, sel);
}

void JoinOnPage(Context& ctx, Selection& sel) {
  Conference* e = AskConference(ctx, sel, "Join conference");
  if (!e || !JoinConference(ctx, *e)) return;
  // A successful join may still leave the entry waiting for approval, so the flag depends on the
  // state found afterwards.
  ShowFlag(ctx, *e, e->State == JoinPending ? "PND" : "ALL");
  ShowLastRead(ctx, *e);
  if (ctx.session.Opt.JoinWelcome && ShowConferenceWelcome(ctx, *e, WelcomeForm::Paged))
    DrawPage(ctx, sel);
}

void UnjoinOnPage(Context& ctx, Selection& sel) {
  Conference* e = AskConference(ctx, sel, "Unjoin conference");
  if (e && UnjoinConference(ctx, *e)) ShowFlag(ctx, *e, "---");
}

void LastReadOnPage(Context& ctx, Selection& sel) {
  Conference* e = AskConference(ctx, sel, "Change last read pointer for conference");
  if (!e || RefuseUnjoined(ctx, *e)) return;
  SendText(ctx, RowHome(CommandRow));
  uint16_t pointer = 0;
  const NumberAnswer status = AskNumber(ctx, "Last read pointer for conference " + ConferenceTitle(*e),
                                        e->Low, e->High, true, pointer);
  if (status == NumberAnswer::AskAgain) return Resume(ctx, sel, 'L', *e);
  if (status == NumberAnswer::Escape) return;
  // WriteHostPointer is given the entry itself, so the new pointer goes in first. Both old values
  // are kept separately because they may differ, and both go back if the write fails.
  const uint16_t lastRead = e->LastRead, newLastRead = e->NewLastRead;
  e->NewLastRead = pointer;
  e->LastRead = pointer;
  if (!WriteHostPointer(ctx, *e)) {
    // The host no longer keeps a pointer of the caller's here: the page
    // keeps showing the one the caller had.
    e->LastRead = lastRead;
    e->NewLastRead = newLastRead;
    SendText(ctx, RowHome(ReplyRow) + Red(ctx) + PointerNotWritten(ctx, *e));
    return;
  }
  ShowLastRead(ctx, *e);
}

void FlagOnPage(Context& ctx, Selection& sel) {
  Conference* e = AskConference(ctx, sel, "Change flag for conference");
  if (!e || RefuseUnjoined(ctx, *e)) return;
  const ColourTable& c = ctx.session.Colours;
  SendText(ctx, RowHome(CommandRow) + c.ColourText + "New flag for conference " + c.ColourValue +
                    ConferenceTitle(*e) + "\r\n\r\n");
  uint16_t mode = 0;
  // The range 0 to 3 matches ScanModeTexts and makes the cast to a byte below lose nothing.
  const NumberAnswer status = AskNumber(ctx, ctx.session.Prompts.ScanModePrompt, 0, 3, false, mode);
  if (status == NumberAnswer::AskAgain) return Resume(ctx, sel, 'F', *e);
  if (status == NumberAnswer::Escape) return;
  // Kept in memory; the settings file is written when the caller leaves.
  e->ScanMode = static_cast<uint8_t>(mode);
  ShowFlag(ctx, *e, ScanModeText(e->ScanMode));
}

bool Leave(Context& ctx, bool again) {
  SendText(ctx, "\x1b[K" + ctx.session.Colours.ColourText + "Saving changes..." + "\r\n");
  SaveConferenceSettings(ctx);
  return again;
}

}  // namespace

bool SelectConferences(Context& ctx) {
  WriteLog(ctx, "S)elect");
  SetNodeActivity(ctx, "SELECT");
  if (!HasStackedInput(ctx)) ShowTitle(ctx);

  Selection sel;
  // Leaving at the filter skips the save, as no conference setting has been changed by then.
  if (!AskFilter(ctx, sel)) return false;
  DrawPage(ctx, sel);

  const PromptTexts& p = ctx.session.Prompts;
  while (true) {
    SendText(ctx, RowHome(CommandRow));
    char key = 0;
    // False means either a redraw request or that the caller wants out; only the key tells them
    // apart.
    if (!AskChoice(ctx, p.BrowsePrompt, p.BrowsePrompt2, "INPJULFSMH?", key)) {
      if (key == Redraw) DrawPage(ctx, sel);
      else return Leave(ctx, false);
      continue;
    }
    const size_t count = sel.Entries.size();
    switch (key) {
      case 'M':
        return Leave(ctx, false);
      case 'S':
        return Leave(ctx, true);
      case '?':
      case 'H':
        ShowHelp(ctx, "$select", true);
        DrawPage(ctx, sel);
        break;
      case 'N':
        // Past the last page N wraps to the first: with 47 entries, 0 goes to 30, and as 60 is not
        // below 47, 30 goes back to 0.
        sel.First = sel.First + PageSize < count ? sel.First + PageSize : 0;
        DrawPage(ctx, sel);
        break;
      case 'P':
        // From the first page P wraps to the last: 47 entries give 46 - 46 % 30 = 30. Counting
        // from count - 1 keeps 60 entries from leading to an empty third page.
        sel.First = sel.First == 0 ? (count - 1) - (count - 1) % PageSize : sel.First - PageSize;
        DrawPage(ctx, sel);
        break;
      case 'J':
        JoinOnPage(ctx, sel);
        break;
      case 'U':
        UnjoinOnPage(ctx, sel);
        break;
      case 'L':
        LastReadOnPage(ctx, sel);
        break;
      case 'F':
        FlagOnPage(ctx, sel);
        break;
      case 'I':
        ShowNetworkInfo(ctx);
        DrawPage(ctx, sel);
        break;
    }
  }
}

}  // namespace kavel
