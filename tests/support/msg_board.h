// A board written by the fixture library, drive C: mapped to a temporary
// directory, and a door Context pointed at it with the screen captured.
#pragma once

#include <cstdlib>
#include <functional>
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

// Session values the data files need, for the test's Context and for a
// child process's own one; the local screen goes to `sink`.
inline void PointAtBoard(Context& ctx, const fixture::Board& board,
                         std::function<void(std::string_view)> sink) {
  Session& s = ctx.session;
  s.HostDir = board.HostDir;
  s.Host.DataDir = board.HostDir;
  s.Host.TextDir = board.HostDir;
  s.Host.LogDir = board.HostDir;
  s.LocalSession = true;
  ShowTranscript(ctx, std::move(sink));
}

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
    const fixture::Conference* c = board.FindConference(number);
    EXPECT_NE(c, nullptr) << "no conference " << number;
    Conference e;
    e.Number = number;
    e.Name = c->Name;
    e.NetId = c->NetId;
    e.Directory = c->Dir;
    e.Group = c->Group;
    if (c->NeedsApproval) e.Flags |= FlagNeedsApproval;
    e.ScanMode = 3;
    ctx.conferences.Entries.push_back(e);
    return ctx.conferences.Entries.back();
  }

  // The caller, a user of the board.
  void Caller(const std::string& name) {
    const fixture::User* u = board.FindUser(name);
    ASSERT_NE(u, nullptr);
    ctx.hostUser.Name = u->Name;
    ctx.hostUser.UserStamp = u->Stamp;
    ctx.hostUser.UserNumber = u->Number;
  }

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
