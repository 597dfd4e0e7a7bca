// A board for the reply reader: a work directory, the caller John Doe and
// the sysop's conference 9.
#pragma once

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "door/data/control_file.h"
#include "door/data/message_base.h"
#include "door/data/message_text.h"
#include "door/upload/reply_reader.h"
#include "platform/dos.h"
#include "tests/support/msg_board.h"
#include "tests/support/reply_file.h"

namespace kavel::test {

// A posted message read back from the host's files.
struct Posted {
  MessageHeader Header;
  std::vector<std::string> Lines;
};

struct ReplyBoard : MsgBoard {
  ReplyBoard() {
    ctx.session.WorkDir = "C:\\KAVEL1.WRK";
    ctx.session.Opt.LogEnabled = true;
    ctx.session.SharingRetries = 20;
    ctx.config.BoardId = BoardId;
    ctx.config.SysopName = "Sam Sysop";
    board.AddUser("John Doe");
    board.AddUser("Ann Lee");
    ctx.session.CallerName = "John Doe";
    ctx.session.CallerKey = "JOHN DOE";
    ctx.session.CallerToName = "JOHN DOE";
    ctx.conferences.SysopConference = 9;
    board.AddConference(1, "General");
    board.AddConference(9, "Sysop");
  }

  // Writes the board, makes the work directory, sets the caller and enters
  // every conference of the board, joined, in ascending number.
  void Write() {
    MsgBoard::Write();
    std::filesystem::create_directories(Native("C:\\KAVEL1.WRK"));
    Caller("John Doe");
    MakeUserSettingsDir(ctx);
    std::vector<uint16_t> numbers;
    for (const fixture::Conference& c : board.Conferences) numbers.push_back(c.Number);
    std::sort(numbers.begin(), numbers.end());
    for (uint16_t n : numbers) {
      Conference& c = Enter(n);
      const fixture::Conference& f = *board.FindConference(n);
      if (f.SevenBit) c.Flags |= FlagSevenBit;
      if (f.Netmail) c.Flags |= FlagNetmail;
      if (f.PublicOnly) c.Flags |= FlagPublicOnly;
      if (f.ReadOnly) c.Flags |= FlagReadOnly;
      if (f.PrivateOnly) c.Flags |= FlagPrivateOnly;
      c.State = kavel::Joined;
      OpenConferenceBase(ctx, c);
    }
  }

  void Upload(const std::string& file) {
    WriteFile(Native(ReplyPath), file);
    shown.clear();
    static_cast<void>(ReadReplies(ctx));
  }
  void Upload(const std::vector<Reply>& replies) { Upload(ReplyFile(replies)); }

  Conference& Conf(uint16_t number) {
    Conference* c = FindConference(ctx, number);
    EXPECT_NE(c, nullptr);
    return *c;
  }
  uint16_t High(uint16_t number) {
    OpenConferenceBase(ctx, Conf(number));
    return Conf(number).High;
  }
  Posted Message(uint16_t conference, uint16_t number) {
    Posted p;
    Conference& c = Conf(conference);
    ReadHeader(ctx, c, number, p.Header);
    MessageTextReader reader;
    EXPECT_TRUE(ReadMessageText(ctx, reader, c, number, p.Lines)) << number;
    CloseMessageText(ctx, reader);
    return p;
  }
  // The text lines of the newest message of a conference.
  Posted Last(uint16_t conference) { return Message(conference, High(conference)); }
  bool Shown(const std::string& text) const { return shown.find(text) != std::string::npos; }
};

// ";rep:" line of John Doe, the caller.
inline std::string RepLine(const ReplyBoard& b) {
  return ";rep:" + std::to_string(static_cast<int32_t>(b.ctx.hostUser.UserStamp)) + ",0";
}

}  // namespace kavel::test
