/*
 * Checks the wording and the colour changes of the prompts that BuildPromptTexts puts together
 * from a session's colour table. One test gives each colour a visible marker and compares the
 * finished strings in full, so a colour that moves by one character shows up. The other leaves the
 * colour table untouched and expects the bare words. The colours must be in the session before the
 * texts are built, as the prompts hold them as plain text.
 */
#include <gtest/gtest.h>

#include "door/core/session.h"
#include "door/startup/prompt_texts.h"

namespace kavel {
namespace {

// Marker colours show where each colour change falls.
Session MarkedSession() {
  // The markers all differ, so a prompt that picks the wrong colour cannot match by accident.
  Session s;
  ColourTable& c = s.Colours;
  c.ColourKey = "<K>";
  c.ColourPrompt = "<P>";
  c.ColourText = "<T>";
  c.ColourValue = "<V>";
  c.ColourReset = "<0>";
  c.ColourBold = "<B>";
  c.ColourRed = "<R>";
  // Has to come after the assignments above, because the texts are built from the colours as they
  // stand at this call.
  BuildPromptTexts(s);
  return s;
}

TEST(PromptTextsTest, EachTextWithItsColours) {
  Session s = MarkedSession();
  const PromptTexts& p = s.Prompts;
  // The text is held by reference, so each case points into the session's own prompts, and the
  // session must live as long as the table.
  struct Case {
    const char* name;
    const std::string& text;
    const char* expected;
  };
  // In "<K>H<P>)elp" the key colour covers just the letter to press, and the prompt colour returns
  // before the bracket. In SeparatorText, B3 is the vertical bar of the DOS character set; the
  // space after it also ends the hex escape.
  const Case cases[] = {
      {"PromptSuffix", p.PromptSuffix, "<P>: <0>"},
      {"MorePrompt", p.MorePrompt, "<P>More? [<K>Y/n<P>]<P>: <0>"},
      {"EnterPrompt", p.EnterPrompt, "<P>Press [<K>ENTER<P>] to continue"},
      {"CountdownText", p.CountdownText, "<T> ready, you have <V>40<T> seconds to begin."},
      {"AbortHint", p.AbortHint, "<P>Press [<K>Ctrl-X<P>] to abort."},
      {"HangupHint", p.HangupHint, "<K>H<P>)angup "},
      {"CancelHint", p.CancelHint, " or [<K>ESC<P>] to cancel."},
      {"SelectPrompt", p.SelectPrompt,
       "<K>J<P>)oined <K>U<P>)njoined <K>A<P>)ll <K>H<P>)elp "
       "<K>M<P>)enu or a two letter network ID<P>: <0>"},
      {"BrowsePrompt", p.BrowsePrompt,
       "<K>N<P>)ext <K>P<P>)rev <K>J<P>)oin <K>U<P>)njoin <K>L<P>)stRd "},
      {"BrowsePrompt2", p.BrowsePrompt2,
       "<K>F<P>)lag <K>I<P>)nfo <K>S<P>)elect <K>H<P>)elp <K>M<P>)enu<P>: <0>"},
      {"ScanModePrompt", p.ScanModePrompt,
       "<K>0<P>)Skip  <K>1<P>)For you  <K>2<P>)For you and \"All\"  <K>3<P>)All messages"},
      {"SettingPrompt", p.SettingPrompt,
       "<K>H<P>)elp <K>M<P>)enu or letter of setting to change<P>: <0>"},
      {"ProtocolPrompt", p.ProtocolPrompt,
       "<K>Z<P>)modem   <K>X<P>)modem   <K>Y<P>)modem   Ymodem(<K>B<P>)atch"},
      {"ProtocolPromptG", p.ProtocolPromptG, "   Ymodem(<K>G<P>)"},
      {"ProtocolPromptH", p.ProtocolPromptH, "   <K>H<P>)S/Link"},
      {"RepeatDownloadPrompt", p.RepeatDownloadPrompt,
       "<T>You have already downloaded a packet. <P>Download "
       "<K>S<P>)ame <K>N<P>)ew <K>M<P>)enu<P>: <0>"},
      {"RetryDownloadText", p.RetryDownloadText,
       "<T>Your first download attempt was unsuccessful. <P>Prepare to receive packet"},
      {"ResetPrompt", p.ResetPrompt,
       "<K>R<P>)ecover <K>U<P>)pload <K>F<P>)irst <K>L<P>)ast <K>D<P>)isplace "
       "<K>H<P>)elp <K>M<P>)enu<P>: <0>"},
      {"MainPrompt", p.MainPrompt, "<K>C<P>)onfig <K>S<P>)elect <K>N<P>)ew <K>U<P>)pload "},
      {"MainPrompt2", p.MainPrompt2,
       "<K>D<P>)ownload <K>R<P>)eset <K>L<P>)ist <K>H<P>)elp <K>Q<P>)uit"},
      {"MaxSizePrompt", p.MaxSizePrompt, "<P>Maximum size of <K>MESSAGES.DAT<P> in K Bytes"},
      {"SeparatorText", p.SeparatorText, "<0><B><R> \xB3 "},
  };
  // EXPECT lets the loop go on after a mismatch, so one run names every prompt that differs.
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected) << c.name;
}

// A session whose colours were never set must add nothing to the texts, not even stray spaces: the
// separator shrinks to a space, the bar and a space.
TEST(PromptTextsTest, WithoutColoursOnlyTheWordsRemain) {
  Session s;
  BuildPromptTexts(s);
  EXPECT_EQ(s.Prompts.SelectPrompt, "J)oined U)njoined A)ll H)elp M)enu or a two letter network ID: ");
  EXPECT_EQ(s.Prompts.MainPrompt2, "D)ownload R)eset L)ist H)elp Q)uit");
  EXPECT_EQ(s.Prompts.SeparatorText, " \xB3 ");
}

}  // namespace
}  // namespace kavel
