// A door context for terminal tests: the local screen kept in memory (or a
// transcript captured in a string), no pauses, and a clock the test sets.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "door/core/context.h"
#include "door/core/terminal_state.h"
#include "door/terminal/local_screen.h"
#include "tests/support/door_context.h"
#include "tests/support/quiet_context.h"

namespace kavel::test {

// A clock that stands still unless told to move on each reading.
struct FakeClock {
  DateTime now{1996, 12, 21, 14, 5, 0};
  int stepSeconds = 0;  // added after each reading

  DateTime Read() {
    DateTime result = now;
    if (stepSeconds) Advance(stepSeconds);
    return result;
  }
  void Set(int hour, int minute, int second = 0) {
    now.Hour = static_cast<uint16_t>(hour);
    now.Minute = static_cast<uint16_t>(minute);
    now.Second = static_cast<uint16_t>(second);
  }
  void Advance(int seconds) {
    int s = now.Hour * 3600 + now.Minute * 60 + now.Second + seconds;
    if (s >= 86400) {
      s -= 86400;
      ++now.Day;  // the tests stay inside one month
    }
    Set(s / 3600, s / 60 % 60, s % 60);
  }
};

class TerminalTest : public ::testing::Test {
 protected:
  TerminalTest() : owned_(kavel::test::NewDoorContext()), ctx(*owned_) {
    ctx.terminal.Display = LocalDisplay::None;
    ctx.terminal.TimeSliceMs = 0;
    ctx.terminal.FatalPauseMs = 0;
    ctx.terminal.ReadClock = [this] { return clock.Read(); };
    ctx.session.LocalSession = true;
    ctx.session.LogonMinute = 14 * 60 + 5;  // the clock's start
    ctx.session.TimeLimit = 60;
    ctx.session.Opt.LogEnabled = false;
  }

  // Shows the local screen as a transcript collected in `transcript`.
  void CaptureTranscript() {
    ShowTranscript(ctx, [this](std::string_view s) { transcript += s; });
  }

  // The colour table a caller with ANSI gets.
  void GiveCallerAnsi() {
    auto& c = ctx.session.Colours;
    ctx.session.CallerHasAnsi = true;
    c.ColourReset = "\x1b[0m";
    c.ColourBold = "\x1b[1m";
    c.ColourRed = "\x1b[31m";
    c.ColourYellow = "\x1b[33m";
    c.ColourOnRed = "\x1b[1;41m";
    c.StatusAttr = 0x1F;
  }

  void TypeLocal(std::string_view keys) {
    for (char k : keys) ctx.terminal.LocalKeys.push_back({static_cast<unsigned char>(k), false});
  }

  std::string Row(int row0) const { return ScreenRowText(ctx, row0); }
  std::string StatusRow() const { return Row(StatusRowIndex); }

  std::unique_ptr<Context> owned_;
  Context& ctx;
  FakeClock clock;
  std::string transcript;
};

}  // namespace kavel::test
