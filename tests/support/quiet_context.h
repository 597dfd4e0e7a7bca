// Door contexts for in-process tests: the local screen as a transcript, no
// pause after a fatal error; for the file tests also no log and short lock
// retries.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "door/core/context.h"
#include "door/core/terminal_state.h"
#include "tests/support/door_context.h"

namespace kavel::test {

using fixture::ShowTranscript;

// A door context for file tests: no screen, no log, no pauses, what the
// door shows collected in `shown`, and short lock retries.
struct QuietContext {
  QuietContext() : owned(kavel::test::NewDoorContext()), ctx(*owned) {
    ShowTranscript(ctx, [this](std::string_view text) { shown += text; });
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
