// A terminal context for the prompt tests: local keys typed ahead, the
// transcript captured, the prompt texts built from an ANSI colour table,
// and a clock that moves one second per reading, so a test that runs out
// of keys ends in the input time-out (a DoorExit) instead of hanging.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>

#include "door/core/fatal_error.h"
#include "door/startup/early_phase.h"
#include "door/startup/prompt_texts.h"
#include "door/terminal/output.h"
#include "tests/support/terminal_fixture.h"

namespace kavel::test {

class InputTest : public TerminalTest {
 protected:
  InputTest() {
    clock.stepSeconds = 1;
    ctx.session.LogonMinute = clock.now.Hour * 60 + clock.now.Minute;
    ctx.session.TimeLimit = 120;
    auto& c = ctx.session.Colours;
    GiveCallerAnsi();
    c.ColourPrompt = "\x1b[0;36m";
    c.ColourKey = "\x1b[1;33m";
    BuildPromptTexts(ctx.session);
    CaptureTranscript();
    ctx.terminal.TranscriptSink = [this](std::string_view s) { Shows(s); };
  }

  // Types `keys` when `text` is next shown, as a caller answering a prompt
  // would; keys typed earlier would be read by loops that poll for an abort.
  void AnswerWhen(std::string text, std::string keys) {
    answers_.emplace_back(std::move(text), std::move(keys));
  }

  // Puts the cursor at column 1 of a row (1-based) of the mirror window.
  void CursorTo(int row) { SendText(ctx, "\x1b[" + std::to_string(row) + ";1H"); }

  size_t KeysLeft() const { return ctx.terminal.LocalKeys.size(); }

  // How often `text` occurs in the transcript.
  size_t Shown(std::string_view text) const {
    size_t n = 0;
    for (size_t at = transcript.find(text); at != std::string::npos;
         at = transcript.find(text, at + text.size()))
      ++n;
    return n;
  }

 private:
  void Shows(std::string_view s) {
    transcript += s;
    if (answerFrom_ > transcript.size()) answerFrom_ = 0;  // the test cleared it
    while (!answers_.empty() && transcript.find(answers_.front().first, answerFrom_) != std::string::npos) {
      answerFrom_ = transcript.find(answers_.front().first, answerFrom_) + answers_.front().first.size();
      TypeLocal(answers_.front().second);
      answers_.pop_front();
    }
  }

  std::deque<std::pair<std::string, std::string>> answers_;
  size_t answerFrom_ = 0;
};

}  // namespace kavel::test
