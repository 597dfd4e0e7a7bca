/*
 * Joins the session's colour slots with fixed words into the prompt strings that menus and
 * transfers show. The colours are copied into the texts, so the slots must be final before the
 * call, and a later colour change shows only after another one. Some prompts are complete and end
 * in PromptSuffix, while others are halves or pieces that a caller joins.
 */
#include "door/startup/prompt_texts.h"

#include <string>

#include "door/core/context.h"

namespace kavel {

void BuildPromptTexts(Session& s) {
  const ColourTable& c = s.Colours;
  const std::string& K = c.ColourKey;
  const std::string& P = c.ColourPrompt;
  const std::string& T = c.ColourText;
  const std::string& V = c.ColourValue;
  // A command letter in the key colour, its word in the prompt colour.
  auto cmd = [&](const char* letter, const char* word) { return K + letter + P + word; };

  // The helper above splits a word behind its letter: cmd("H", ")elp ") shows "H)elp " in two
  // colours. It leaves the prompt colour active, so plain text that follows keeps it.
  PromptTexts& p = s.Prompts;
  // Has to be built first, because the prompts below copy it. Its reset at the end keeps the
  // caller's typing out of the prompt colour.
  p.PromptSuffix = P + ": " + c.ColourReset;
  p.MorePrompt = P + "More? [" + K + "Y/n" + P + "]" + p.PromptSuffix;
  p.EnterPrompt = P + "Press [" + K + "ENTER" + P + "] to continue";
  p.CountdownText = T + " ready, you have " + V + "40" + T + " seconds to begin.";
  // The 40 is literal text, not read from a setting.
  p.AbortHint = P + "Press [" + K + "Ctrl-X" + P + "] to abort.";
  p.HangupHint = cmd("H", ")angup ");
  p.CancelHint = " or [" + K + "ESC" + P + "] to cancel.";
  p.SelectPrompt = cmd("J", ")oined ") + cmd("U", ")njoined ") + cmd("A", ")ll ") +
                   cmd("H", ")elp ") + cmd("M", ")enu or a two letter network ID") +
                   p.PromptSuffix;
  // First half of a pair: it has no suffix, and BrowsePrompt2 closes the line.
  p.BrowsePrompt = cmd("N", ")ext ") + cmd("P", ")rev ") + cmd("J", ")oin ") +
                   cmd("U", ")njoin ") + cmd("L", ")stRd ");
  p.BrowsePrompt2 = cmd("F", ")lag ") + cmd("I", ")nfo ") + cmd("S", ")elect ") +
                    cmd("H", ")elp ") + cmd("M", ")enu") + p.PromptSuffix;
  p.ScanModePrompt = cmd("0", ")Skip  ") + cmd("1", ")For you  ") +
                     cmd("2", ")For you and \"All\"  ") + cmd("3", ")All messages");
  p.SettingPrompt = cmd("H", ")elp ") + cmd("M", ")enu or letter of setting to change") +
                    p.PromptSuffix;
  // Left open after "atch", so that the G and H pieces, which bring their own leading spaces, can
  // follow.
  p.ProtocolPrompt = cmd("Z", ")modem   ") + cmd("X", ")modem   ") + cmd("Y", ")modem   ") +
                     "Ymodem(" + cmd("B", ")atch");
  p.ProtocolPromptG = "   Ymodem(" + cmd("G", ")");
  p.ProtocolPromptH = "   " + cmd("H", ")S/Link");
  p.RepeatDownloadPrompt = T + "You have already downloaded a packet. " + P + "Download " +
                           cmd("S", ")ame ") + cmd("N", ")ew ") + cmd("M", ")enu") +
                           p.PromptSuffix;
  p.RetryDownloadText =
      T + "Your first download attempt was unsuccessful. " + P + "Prepare to receive packet";
  p.ResetPrompt = cmd("R", ")ecover ") + cmd("U", ")pload ") + cmd("F", ")irst ") +
                  cmd("L", ")ast ") + cmd("D", ")isplace ") + cmd("H", ")elp ") +
                  cmd("M", ")enu") + p.PromptSuffix;
  p.MainPrompt = cmd("C", ")onfig ") + cmd("S", ")elect ") + cmd("N", ")ew ") + cmd("U", ")pload ");
  // Has no suffix on purpose: MainMenu appends the G)oodbye command, if offered, and the suffix in
  // place. Calling MainMenu twice without a rebuild would append them twice.
  p.MainPrompt2 = cmd("D", ")ownload ") + cmd("R", ")eset ") + cmd("L", ")ist ") +
                  cmd("H", ")elp ") + cmd("Q", ")uit");
  p.MaxSizePrompt = P + "Maximum size of " + K + "MESSAGES" + ".DAT" + P + " in K Bytes";
  // Bold red stays active behind the separator, so the text after it must set its own colour. The
  // space also ends the hex escape; a hex digit there would be read as part of it.
  p.SeparatorText = c.ColourReset + c.ColourBold + c.ColourRed + " \xB3 ";
}

}  // namespace kavel
