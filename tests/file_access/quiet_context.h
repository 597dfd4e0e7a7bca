// A door context for file tests: no screen, no log, no pauses, what the
// door shows collected in `shown`, and short lock retries.
#pragma once

#include <memory>
#include <string>

#include "door/core/context.h"
#include "door/core/terminal_state.h"
#include "tests/support/door_context.h"

namespace kavel::test {

struct QuietContext {
  QuietContext() : owned(kavel::test::NewDoorContext()), ctx(*owned) {
    ctx.terminal.Display = LocalDisplay::Transcript;
    ctx.terminal.TranscriptSink = [this](std::string_view text) { shown += text; };
    ctx.terminal.FatalPauseMs = 0;
    ctx.session.LocalSession = true;
    ctx.session.Opt.LogEnabled = false;
    ctx.session.SharingRetries = 20;  // about 20 ms instead of a few seconds
  }
  bool Said(const std::string& text) const { return shown.find(text) != std::string::npos; }

  std::unique_ptr<Context> owned;
  Context& ctx;
  std::string shown;
};

}  // namespace kavel::test
