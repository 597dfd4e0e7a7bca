/*
 * Fills the session's colour table in layers, where a later layer overwrites an earlier one. A
 * caller without ANSI gets only the host's step. The session's ANSI flag and options must be set
 * before the table is built.
 */
#include "door/startup/colours.h"

#include "door/core/context.h"
#include "door/startup/host_config_file.h"

namespace kavel {

void SetAnsiColours(Session& s) {
  ColourTable& c = s.Colours;
  c.ColourReset = "\x1b[0m";
  c.ColourBold = "\x1b[1m";
  c.ColourRed = "\x1b[31m";
  c.ColourCyan = "\x1b[36m";
  c.ColourYellow = "\x1b[33m";
  c.ColourWhite = "\x1b[37m";
  c.ColourOnBlue = "\x1b[1;44m";
  c.ColourOnMagenta = "\x1b[1;45m";
  c.ColourOnRed = "\x1b[1;41m";
  c.ColourBlink = "\x1b[5m";
  // The host's colour keys rewrite positions of this form.
  const char* slot = "\x1b[0;37;40m";
  c.ColourText = c.ColourValue = c.ColourPrompt = c.ColourKey = c.ColourPlain = slot;
  c.StatusAttr = 0x1F;
}

void SetDoorColours(Session& s) {
  ColourTable& c = s.Colours;
  c.ColourText = "\x1b[0;32m";
  c.ColourValue = "\x1b[1;36m";
  c.ColourPrompt = "\x1b[1;33m";
  c.ColourKey = "\x1b[1;37m";
  c.ColourPlain = "\x1b[0m";
}

void BuildColourTable(Session& s) {
  if (s.CallerHasAnsi) SetAnsiColours(s);
  ApplyHostColours(s);
  // Runs last so the host's lines cannot recolour the palette; only the five text colours change,
  // the other entries stay.
  if (s.CallerHasAnsi && !s.Opt.HostColours) SetDoorColours(s);
}

}  // namespace kavel
