// A board for the reply reader: a work directory, the caller John Doe, the
// sysop's conference 9, and a writer of reply files laid out block by block
// as offline readers write them.
#pragma once

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "door/data/control_file.h"
#include "door/data/message_base.h"
#include "door/upload/reply_reader.h"
#include "platform/dos.h"
#include "tests/msgbase/msgbase_board.h"

namespace kavel::test {

inline constexpr char BoardId[] = "TESTBBS";
inline constexpr char ReplyPath[] = "C:\\KAVEL1.WRK\\TESTBBS.MSG";

// One reply as a reader writes it. Text lines end in E3h; RawText, when set,
// is the text stream as it is (no E3h added).
struct Reply {
  char Status = ' ';
  std::string Conference = "1";
  std::string Date = "03-07-96", Time = "09:05";
  std::string To = "ALL", From = "JOHN DOE", Subject = "Hello";
  std::string Reference;
  std::vector<std::string> Lines = {"Hello there."};
  std::optional<std::string> RawText;
  std::optional<std::string> Blocks;  // the block count field, when not the true one
};

inline std::string Field(std::string s, size_t w) {
  s.resize(w, ' ');
  return s;
}

inline std::string PadBlocks(std::string text) {
  if (text.size() % 128) text.append(128 - text.size() % 128, ' ');
  return text;
}

inline std::string ReplyBlocks(const Reply& r) {
  std::string text;
  if (r.RawText) {
    text = *r.RawText;
  } else {
    for (const std::string& l : r.Lines) text += l + "\xE3";
  }
  text = PadBlocks(text);
  std::string header;
  header += r.Status;
  header += Field(r.Conference, 7) + Field(r.Date, 8) + Field(r.Time, 5) + Field(r.To, 25) +
            Field(r.From, 25) + Field(r.Subject, 25) + std::string(12, ' ') +
            Field(r.Reference, 8) +
            Field(r.Blocks ? *r.Blocks : std::to_string(1 + text.size() / 128), 6);
  header += '\xE1';
  header += std::string(5, '\0');
  return header + text;
}

inline std::string ReplyFile(const std::vector<Reply>& replies, std::string id = BoardId) {
  std::string file = Field(id, 128);
  for (const Reply& r : replies) file += ReplyBlocks(r);
  return file;
}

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
    ReadReplies(ctx);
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
