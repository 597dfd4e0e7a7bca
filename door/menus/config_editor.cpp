/*
 * Shows the caller's download settings on one screen and changes them key by key. ConfigEditor
 * flips the plain yes/no settings through the Toggles table and handles the others in its switch,
 * then overwrites just the value on the screen. DrawConfigScreen builds the same screen from the
 * same text functions, so the fixed rows and columns used for overwriting must agree with its
 * layout. Most changes stay in ctx.control until the caller leaves with M or Esc, when the record
 * is written.
 */
#include "door/menus/config_editor.h"

#include <string>

#include "door/core/context.h"
#include "door/data/control_file.h"
#include "door/data/node_activity.h"
#include "door/data/packet_format_file.h"
#include "door/data/passwords.h"
#include "door/records/text_helpers.h"
#include "door/terminal/activity_log.h"
#include "door/terminal/help_files.h"
#include "door/terminal/output.h"
#include "door/terminal/prompts.h"

namespace kavel {

namespace {

// DrawConfigScreen ends its closing rule on row 19 and leaves row 20 blank, so its cursor comes to
// rest here.
constexpr int PromptRow = 21;
constexpr int RightHalf = 42;  // after " │ " in columns 39 to 41
constexpr char Esc = 0x1b;
constexpr char Redraw = '\xff';
constexpr char Rule = '\xC4';

// Both texts have the same width, so either one covers the other when a value is overwritten in
// place. AlwaysNever does the same with six characters.
std::string YesNo(bool on) { return on ? "YES" : " NO"; }
std::string AlwaysNever(bool on) { return on ? "ALWAYS" : " NEVER"; }

bool NewFilesDisabled(const Context& ctx) { return !ctx.session.Opt.NewFilesScan; }
// Here holding the authority takes something away: a caller with NB has the bulletin scan
// disabled.
bool BulletinsDisabled(const Context& ctx) { return HasAuthority(ctx, "NB"); }

// Eight characters in either case, filling columns 31 to 38 of the left half.
std::string Scan(bool disabled, bool on) { return disabled ? "DISABLED" : PadLeft(YesNo(on), 8); }

// A forced setting hides the caller's own choice. Otherwise 0 means when updated, and what any
// other value means is up to NewsOnMeansNever. The texts differ in width, so both places that show
// them pad on the left to end at column 38.
std::string NewsText(const Context& ctx) {
  if (ctx.session.Opt.NewsForced) return "FORCED";
  if (ctx.control.NewsMode == 0) return "WHEN UPDATED";
  return ctx.session.Opt.NewsOnMeansNever ? " NEVER" : "ALWAYS";
}

// The text is sent after the value colour; switching to ColourText after the three letters leaves
// only those highlighted. A letter not known here is shown as it is.
std::string ArchiverText(const Context& ctx, char letter) {
  const std::string& t = ctx.session.Colours.ColourText;
  switch (letter) {
    case 'Z': return "ZIP" + t + "  PKZIP by PKWARE Inc.";
    case 'A': return "ARJ" + t + "  ARJ by Robert K. Jung";
    case 'L': return "LZH" + t + "  LHA by Haruyasu Yoshizaki";
    default: return std::string(1, letter);
  }
}

// Right-aligned to column 38, as the scans' values are.
std::string FormatText(PacketFormat format) {
  return PadLeft(format == PacketFormat::BlueWave ? "Blue Wave" : "QWK", 9);
}

std::string ProtocolText(char letter) {
  switch (letter) {
    case 'Z': return "Z-Modem";
    case 'X': return "X-Modem";
    case 'Y': return "Y-Modem";
    case 'B': return "Y-Modem Batch";
    case 'G': return "Y-Modem G";
    case 'H': return "HS/Link";
    default: return std::string(1, letter);
  }
}

// A key letter, ") " and the label, padded so the value starts at valueCol.
std::string Label(const Context& ctx, char key, const std::string& text, int startCol, int valueCol) {
  const ColourTable& c = ctx.session.Colours;
  // The key, the bracket and the space take 3 columns. "Archive/Compression method" has 26
  // characters, so 29 are used, and 40 - 1 - 29 = 10 spaces bring the value to column 40. A label
  // must not be longer than valueCol - startCol - 3; "Send NEWS file" with its value at 18 just
  // fits, with no space left over.
  const int used = 3 + static_cast<int>(text.size());
  return c.ColourKey + std::string(1, key) + c.ColourPrompt + ") " + text +
         RepeatChar(valueCol - startCol - used, ' ') + c.ColourValue;
}

std::string Red(const Context& ctx) {
  const ColourTable& c = ctx.session.Colours;
  return c.ColourReset + c.ColourBold + c.ColourRed;
}

// The yes/no settings flipped in place, with where their value stands.
struct Toggle {
  char Key;
  // A pointer to the member lets the same table entry serve both for showing the setting and for
  // flipping it.
  bool ControlRecord::*Field;
  // Used only when a value is overwritten after a key. DrawConfigScreen places its rows by itself,
  // so a setting that moves there must be moved here too.
  int Row, Col;
  bool Inverted;     // shown as the negation of the field
  bool AlwaysNever;  // "ALWAYS" / " NEVER" instead of "YES" / " NO"
};

// ConfigEditor looks here before its switch, so a letter in this table never reaches a case there.
// A new key must also be added to the letters its AskChoice accepts.
constexpr Toggle Toggles[] = {
    {'P', &ControlRecord::AutoDownload, 6, 77, true, false},
    {'L', &ControlRecord::AutoLogoff, 7, 77, false, false},
    {'W', &ControlRecord::SendWelcome, 8, 33, false, true},
    {'Z', &ControlRecord::ZeroPacket, 9, 77, false, false},
    {'G', &ControlRecord::SendGoodbye, 10, 33, false, true},
    {'R', &ControlRecord::SendOwnReplies, 10, 77, false, false},
    {'X', &ControlRecord::SendNdx, 11, 36, false, false},
    {'J', &ControlRecord::JoinedOnlyDat, 11, 77, false, false},
    {'I', &ControlRecord::HiddenHeaders, 12, 77, false, false},
};

// Null is the normal answer for a key that is not a plain toggle, and sends ConfigEditor on to its
// switch.
const Toggle* FindToggle(char key) {
  for (const Toggle& t : Toggles)
    if (t.Key == key) return &t;
  return nullptr;
}

// The key must be in Toggles, as the result of the lookup is used unchecked. The comparison
// negates the field when Inverted is set: with AutoDownload on, "Prompt to start download" shows
// NO.
std::string ToggleText(const Context& ctx, char key) {
  const Toggle* t = FindToggle(key);
  const bool on = ctx.control.*(t->Field) != t->Inverted;
  return t->AlwaysNever ? AlwaysNever(on) : YesNo(on);
}

// The number settings: prompt, range and the value's row.
struct NumberSetting {
  char Key;
  int Row;
  uint16_t Lo, Hi;
  bool ShowRange;
};

// The board's configuration sets the upper limits for C and Q. Any key without a case counts as D,
// here and in the three functions below, so they must be called with S, O, C, Q or D only.
NumberSetting NumberFor(const Context& ctx, char key) {
  switch (key) {
    case 'S': return {'S', 14, 5, 90, true};
    case 'O': return {'O', 15, 0, 32767, false};
    case 'C': return {'C', 16, 1, ctx.config.BoardMaxPerConference, true};
    case 'Q': return {'Q', 17, 1, ctx.config.BoardMaxPerPacket, true};
    default: return {'D', 18, 1, 32767, false};
  }
}

std::string NumberPrompt(const Context& ctx, char key) {
  switch (key) {
    case 'S': return "Timeout in seconds";
    case 'O': return "Last read offset when joining a conference";
    case 'C': return "Maximum messages per conference";
    case 'Q': return "Maximum messages per QWK packet";
    default: return ctx.session.Prompts.MaxSizePrompt;
  }
}

std::string SettingText(const Context& ctx, char key) {
  const ControlRecord& r = ctx.control;
  switch (key) {
    case 'S': return NumberText(r.PromptTimeout) + " Seconds";
    case 'O': return NumberText(r.JoinOffset);
    case 'C': return NumberText(r.MaxPerConference);
    case 'Q': return NumberText(r.MaxPerPacket);
    default: return NumberText(r.MaxPacketK) + " K Bytes";
  }
}

// Does no range check of its own; the limits from NumberFor were given to AskNumber. The timeout
// ends at 90, so it fits the byte it is stored in.
void StoreNumber(Context& ctx, char key, uint16_t value) {
  ControlRecord& r = ctx.control;
  switch (key) {
    case 'S': r.PromptTimeout = static_cast<uint8_t>(value); break;
    case 'O': r.JoinOffset = value; break;
    case 'C': r.MaxPerConference = value; break;
    case 'Q': r.MaxPerPacket = value; break;
    default: r.MaxPacketK = value; break;
  }
}

// Nothing is cleared, so the text must be at least as wide as the one it replaces; the callers
// pass padded texts.
void ShowValue(Context& ctx, int row, int col, const std::string& text) {
  SendAt(ctx, row, col, ctx.session.Colours.ColourValue + text);
}

// Clears the old value first: the new one may be shorter.
void ReplaceValue(Context& ctx, int row, const std::string& text) {
  // This clears from column 40 to the end of the line, so it suits only rows with a single
  // setting: 3, 4 and 14 to 18. On a split row it would wipe out the right half.
  SendAt(ctx, row, 40, "\x1b[K" + ctx.session.Colours.ColourValue + text);
}

void ChangeArchiver(Context& ctx) {
  const Session& s = ctx.session;
  const ColourTable& c = s.Colours;
  const bool arj = s.ArchiverLetters.find('A') != std::string::npos;
  const bool lzh = s.ArchiverLetters.find('L') != std::string::npos;
  // A caller whose stored archiver is not Z still gets the prompt when Z is the only choice, and
  // so can change back to it.
  if (ctx.control.Archiver == 'Z' && !arj && !lzh) {
    // The message is written two lines below the prompt, and the cursor then goes up the same two
    // lines.
    SendText(ctx, "\r\n\r\n" + c.ColourBold + c.ColourRed + "SORRY: " + "Only PKZIP is available" +
                      "\x1b[2A");
    return;
  }
  std::string prompt = c.ColourKey + "Z" + c.ColourPrompt + ")ip";
  if (arj) prompt += " " + c.ColourKey + "A" + c.ColourPrompt + ")rj";
  if (lzh) prompt += " " + c.ColourKey + "L" + c.ColourPrompt + ")zh";
  char key = 0;
  if (!AskChoice(ctx, prompt, s.Prompts.PromptSuffix, s.ArchiverLetters, key)) {
    // The prompt was wiped with the screen, so the queued A makes ConfigEditor open it again. Any
    // other refusal leaves the archiver as it was.
    if (key == Redraw) {
      DrawConfigScreen(ctx);
      ctx.terminal.TypeAhead = "A";
    }
    return;
  }
  ctx.control.Archiver = key;
  ReplaceValue(ctx, 3, ArchiverText(ctx, key));
}

void ChangeProtocol(Context& ctx) {
  const Session& s = ctx.session;
  std::string prompt = s.Prompts.ProtocolPrompt;
  // G and H are added to the prompt only when ProtocolLetters holds them, the same string
  // AskChoice accepts keys from.
  if (s.ProtocolLetters.find('G') != std::string::npos) prompt += s.Prompts.ProtocolPromptG;
  if (s.ProtocolLetters.find('H') != std::string::npos) prompt += s.Prompts.ProtocolPromptH;
  char key = 0;
  if (!AskChoice(ctx, prompt, s.Prompts.PromptSuffix, s.ProtocolLetters, key)) {
    if (key == Redraw) {
      DrawConfigScreen(ctx);
      ctx.terminal.TypeAhead = "T";
    }
    return;
  }
  ctx.control.Protocol = key;
  ReplaceValue(ctx, 4, ProtocolText(key));
}

void ChangeNumber(Context& ctx, char key) {
  const NumberSetting n = NumberFor(ctx, key);
  while (true) {
    SendText(ctx, RowHome(PromptRow));
    uint16_t value = 0;
    const NumberAnswer status = AskNumber(ctx, NumberPrompt(ctx, key), n.Lo, n.Hi, n.ShowRange, value);
    // This loop asks again by itself, so no key has to be queued as in ChangeArchiver and
    // ChangeProtocol.
    if (status == NumberAnswer::AskAgain) {
      DrawConfigScreen(ctx);
      continue;
    }
    if (status == NumberAnswer::Escape) return;
    StoreNumber(ctx, key, value);
    ReplaceValue(ctx, n.Row, SettingText(ctx, key));
    return;
  }
}

}  // namespace

// The title is placed on row 1 and everything after it flows line by line: settings on rows 3 and
// 4, split rows 6 to 12, numbers on rows 14 to 18. A line added or removed shifts the rows that
// Toggles, NumberFor and the handlers have fixed.
void DrawConfigScreen(Context& ctx) {
  const ColourTable& c = ctx.session.Colours;
  const ControlRecord& r = ctx.control;
  const std::string sep = ctx.session.Prompts.SeparatorText;
  const std::string rule79 = Red(ctx) + RepeatChar(79, Rule) + "\r\n";
  auto left = [&](char key, const std::string& text, int col) { return Label(ctx, key, text, 1, col); };
  // Works only for keys in Toggles, since it calls ToggleText. The left value before it must end
  // at column 38 for the separator to fall on 39 to 41.
  auto right = [&](char key, const std::string& text) {
    return sep + Label(ctx, key, text, RightHalf, 77) + ToggleText(ctx, key) + "\r\n";
  };

  SendText(ctx, "\x1b[2J");
  SendAt(ctx, 1, 30, c.ColourBold + c.ColourYellow + "Configuration Editor" + "\r\n");
  std::string text = rule79;
  text += left('A', "Archive/Compression method", 40) + ArchiverText(ctx, r.Archiver) + "\r\n";
  text += left('T', "Transfer protocol", 40) + ProtocolText(r.Protocol) + "\r\n";
  // The joint stands at column 40 between two rules of 39, in line with the separator's bar on the
  // rows below.
  text += Red(ctx) + RepeatChar(39, Rule) + "\xC2" + RepeatChar(39, Rule) + "\r\n";
  text += left('F', "Check for new files", 31) + Scan(NewFilesDisabled(ctx), r.ListNewFiles) +
          right('P', "Prompt to start download");
  text += left('B', "Check for new bulletins", 31) + Scan(BulletinsDisabled(ctx), r.NewBulletins) +
          right('L', "Auto-logoff after download");
  // This row has no setting on the right. A space, the joint at column 40 and a rule of 39 take
  // the place of the separator and the setting.
  text += left('W', "Send WELCOME file", 33) + ToggleText(ctx, 'W') + Red(ctx) + " \xC3" +
          RepeatChar(39, Rule) + "\r\n";
  // Padding to 21 from column 18 ends the value at column 38. The N key overwrites only the last
  // 12 columns, from 27, which is the width of the longest text, "WHEN UPDATED".
  text += left('N', "Send NEWS file", 18) + PadLeft(NewsText(ctx), 21) +
          right('Z', "Send packet if no messages");
  text += left('G', "Send GOODBYE file", 33) + ToggleText(ctx, 'G') + right('R', "Send your replies");
  text += left('X', "Send index (.NDX) files", 36) + ToggleText(ctx, 'X') +
          right('J', "List only joined areas in .DAT");
  text += left('K', "Packet format", 30) + FormatText(CallerPacketFormat(ctx)) +
          right('I', "Include hidden message headers");
  text += Red(ctx) + RepeatChar(39, Rule) + "\xC1" + RepeatChar(39, Rule) + "\r\n";
  text += left('S', "Download/logoff prompt timeout", 40) + SettingText(ctx, 'S') + "\r\n";
  text += left('O', "Last read offset when joining", 40) + SettingText(ctx, 'O') + "\r\n";
  text += left('C', "Maximum messages per conference", 40) + SettingText(ctx, 'C') + "\r\n";
  text += left('Q', "Maximum messages per QWK packet", 40) + SettingText(ctx, 'Q') + "\r\n";
  text += left('D', "Maximum size of MESSAGES.DAT", 40) + SettingText(ctx, 'D') + "\r\n";
  text += rule79 + "\r\n";
  SendText(ctx, text);
}

void ConfigEditor(Context& ctx) {
  WriteLog(ctx, "C)onfig");
  SetNodeActivity(ctx, "CONFIG");
  DrawConfigScreen(ctx);
  ControlRecord& r = ctx.control;
  const PromptTexts& p = ctx.session.Prompts;
  while (true) {
    SendText(ctx, RowHome(PromptRow));
    char key = 0;
    if (!AskChoice(ctx, p.SettingPrompt, "", "ATPLZRFBNWGXJKISOCQDMH?", key)) {
      // On a redraw request the loop starts over before the key can be looked up as a setting.
      if (key == Redraw) {
        DrawConfigScreen(ctx);
        continue;
      }
      key = 'M';  // Esc leaves as M does
    }
    if (const Toggle* t = FindToggle(key)) {
      r.*(t->Field) = !(r.*(t->Field));
      ShowValue(ctx, t->Row, t->Col, ToggleText(ctx, key));
      continue;
    }
    switch (key) {
      case 'M':
        SendText(ctx, "\x1b[K" + ctx.session.Colours.ColourText + "Saving changes..." + "\r\n");
        WriteCallerRecord(ctx);
        return;
      case '?':
      case 'H':
        ShowHelp(ctx, "$config", true);
        DrawConfigScreen(ctx);
        break;
      case 'F':
        // A disabled scan keeps its stored choice; the key then only paints DISABLED again. B
        // works the same way.
        if (!NewFilesDisabled(ctx)) r.ListNewFiles = !r.ListNewFiles;
        ShowValue(ctx, 6, 31, Scan(NewFilesDisabled(ctx), r.ListNewFiles));
        break;
      case 'B':
        if (!BulletinsDisabled(ctx)) r.NewBulletins = !r.NewBulletins;
        ShowValue(ctx, 7, 31, Scan(BulletinsDisabled(ctx), r.NewBulletins));
        break;
      case 'N':
        // Any value other than 0 goes back to 0, so the key switches between two states whatever
        // was stored.
        if (!ctx.session.Opt.NewsForced) r.NewsMode = r.NewsMode == 0 ? 1 : 0;
        ShowValue(ctx, 9, 27, PadLeft(NewsText(ctx), 12));
        break;
      case 'K': {
        // Kept beside the caller's record at once, as the next download
        // must know it.
        const bool blueWave = CallerPacketFormat(ctx) == PacketFormat::BlueWave;
        SetPacketFormat(ctx, blueWave ? PacketFormat::Qwk : PacketFormat::BlueWave);
        // The format is read back after it was set, so the screen shows what CallerPacketFormat
        // now reports.
        ShowValue(ctx, 12, 30, FormatText(CallerPacketFormat(ctx)));
        break;
      }
      case 'A':
        ChangeArchiver(ctx);
        break;
      case 'T':
        ChangeProtocol(ctx);
        break;
      default:  // S, O, C, Q, D
        ChangeNumber(ctx, key);
        break;
    }
  }
}

}  // namespace kavel
