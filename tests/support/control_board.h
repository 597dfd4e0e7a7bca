// A board for control messages and pointer resets: the caller John Doe in
// conference 1 (messages 101-120), 2 (not joined), 3 (waiting for the
// sysop's approval), 4 (joined, skipped in downloads) and the sysop's
// conference 9, each entry read from the host's files as start-up does.
#pragma once

#include <filesystem>
#include <string>

#include "door/data/conference_table.h"
#include "door/data/control_file.h"
#include "door/data/joins.h"
#include "door/data/message_base.h"
#include "door/data/user_msg_file.h"
#include "door/records/bytes.h"
#include "door/upload/reply_reader.h"
#include "tests/support/msg_board.h"
#include "tests/support/reply_file.h"

namespace kavel::test {

struct ControlBoard : MsgBoard {
  ControlBoard() {
    ctx.session.WorkDir = "C:\\KAVEL1.WRK";
    ctx.session.Opt.LogEnabled = true;
    ctx.session.SharingRetries = 20;
    ctx.config.BoardId = BoardId;
    board.AddUser("John Doe");
    board.AddUser("Ann Lee");
    ctx.conferences.SysopConference = 9;
    auto& general = board.AddConference(1, "General");
    general.BaseNumber = 100;
    for (int i = 0; i < 20; ++i) general.AddMessage("Ann Lee", "All", "News");
    board.AddJoin(1, "John Doe", 110);
    auto& tech = board.AddConference(2, "Tech");
    for (int i = 0; i < 8; ++i) tech.AddMessage("Ann Lee", "All", "Tips");
    auto& closed = board.AddConference(3, "Closed");
    closed.NeedsApproval = true;
    closed.AddMessage("Ann Lee", "All", "Hush");
    board.AddJoin(3, "John Doe", 0).Pending = true;
    auto& skipped = board.AddConference(4, "Quiet");
    for (int i = 0; i < 30; ++i) skipped.AddMessage("Ann Lee", "All", "Zzz");
    board.AddJoin(4, "John Doe", 12);
    board.AddConference(9, "Sysop").AddMessage("Ann Lee", "Sysop", "Hi");
    board.AddJoin(9, "John Doe", 1);
  }

  // Writes the board and enters every conference with the caller's state
  // and pointer from USER_MSG.CTL.
  void Write() {
    MsgBoard::Write();
    std::filesystem::create_directories(Native(ctx.session.WorkDir));
    MakeUserSettingsDir(ctx);
    Caller("John Doe");
    for (uint16_t n : {1, 2, 3, 4, 9}) {
      Conference& c = Enter(n);
      OpenConferenceBase(ctx, c);
      EXPECT_EQ(FindCallerPointer(ctx, c), dos::Ok) << n;
      c.SavedLastRead = c.LastRead;
    }
    Conf(4).ScanMode = 0;
  }

  Conference& Conf(uint16_t number) {
    Conference* c = FindConference(ctx, number);
    EXPECT_NE(c, nullptr) << number;
    return *c;
  }

  // The caller's record in the conference's USER_MSG.CTL, as on disk.
  UserMsgEntry HostRecord(uint16_t number) {
    const std::string ctl = File(Conf(number).Directory + "\\USER_MSG.CTL");
    UserMsgEntry e;
    const size_t at = size_t{Conf(number).UserMsgRecord} * UserMsgRecordSize;
    EXPECT_LE(at + UserMsgRecordSize, ctl.size());
    if (at + UserMsgRecordSize <= ctl.size())
      DecodeUserMsgEntry(reinterpret_cast<const uint8_t*>(ctl.data()) + at, e);
    return e;
  }

  // Reads a reply file through the reply reader.
  void Upload(const std::vector<Reply>& replies) {
    WriteFile(Native(ReplyPath), ReplyFile(replies));
    shown.clear();
    static_cast<void>(ReadReplies(ctx));
  }

  bool Shown(const std::string& text) const { return shown.find(text) != std::string::npos; }
};

}  // namespace kavel::test
