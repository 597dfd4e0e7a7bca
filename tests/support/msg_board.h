// A board written by the fixture library, drive C: mapped to a temporary
// directory, and a door Context pointed at it with the screen captured.
#pragma once

#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "door/core/context.h"
#include "door/core/fatal_error.h"
#include "door/data/conference_table.h"
#include "fixtures/lib/board.h"
#include "fixtures/lib/board_writer.h"
#include "tests/support/door_context.h"
#include "tests/support/quiet_context.h"
#include "tests/support/temp_dir.h"

namespace kavel::test {

using fixture::PointAtBoard;

struct MsgBoard {
  TempDir tmp;
  fixture::Board board;
  kavel::test::DoorContext ctx;
  std::string shown;

  MsgBoard() : board(tmp.path()) {
    setenv(board.DriveVariable().c_str(), tmp.path().c_str(), 1);
    PointAtBoard(ctx, board, [this](std::string_view text) { shown += text; });
    ctx.conferences.Entries.reserve(16);  // Enter hands out references
  }

  void Write() { fixture::WriteBoard(board); }

  // The door's entry for a conference of the board description.
  Conference& Enter(uint16_t number) {
    Conference* e = fixture::EnterConference(ctx, board, number);
    EXPECT_NE(e, nullptr) << "no conference " << number;
    if (!e) throw std::invalid_argument("no conference " + std::to_string(number));
    return *e;
  }

  // The caller, a user of the board.
  void Caller(const std::string& name) { ASSERT_TRUE(fixture::MakeCaller(ctx, board, name)) << name; }

  std::string Native(const std::string& dosPath) const { return board.Native(dosPath); }
  std::string File(const std::string& dosPath) const { return ReadFile(Native(dosPath)); }
  std::string Log() const { return File(board.HostDir + "\\KAVEL.LOG"); }
};

// Runs `action` and expects it to end the run through FatalError showing
// `message`.
inline void ExpectFatal(MsgBoard& b, const std::function<void()>& action,
                        const std::string& message) {
  b.shown.clear();
  b.ctx.terminal.FatalInProgress = false;
  EXPECT_THROW(AsDoorCall(b.ctx, action), DoorExit);
  EXPECT_NE(b.shown.find("Fatal Error: " + message), std::string::npos)
      << "expected \"" << message << "\" on screen, got: " << b.shown;
}

}  // namespace kavel::test
