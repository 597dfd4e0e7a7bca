// A fixture board with a work directory, and a small scan that feeds the
// packet writers every message of a conference after its pointer, as the
// download does.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "door/data/message_base.h"
#include "door/data/message_text.h"
#include "door/download/message_selection.h"
#include "door/download/messages_dat.h"
#include "platform/dos.h"
#include "tests/support/msg_board.h"

namespace kavel::test {

struct PacketBoard : MsgBoard {
  QwkPacket packet;

  PacketBoard() {
    ctx.session.WorkDir = "C:\\KAVEL1.WRK";
    ctx.session.Opt.LogEnabled = true;
    ctx.session.SharingRetries = 20;
    board.AddUser("John Doe");
    ctx.session.CallerName = "John Doe";
    ctx.session.CallerKey = "JOHN DOE";
    ctx.session.CallerToName = "JOHN DOE";
  }
  ~PacketBoard() { ClosePacketFiles(ctx, packet); }

  // Writes the board and makes the work directory.
  void Write() {
    MsgBoard::Write();
    std::filesystem::create_directories(Native("C:\\KAVEL1.WRK"));
  }

  // Every message after the conference's pointer into the packet.
  void Scan(Conference& conf) {
    OpenConferenceBase(ctx, conf);
    BeginQwkConference(ctx, packet, conf);
    MessageTextReader reader;
    std::vector<std::string> lines;
    for (uint16_t n = conf.LastRead + 1; n != 0 && n <= conf.High; ++n) {
      MessageHeader h;
      ReadHeader(ctx, conf, n, h);
      if (ReadMessageText(ctx, reader, conf, n, lines))
        WriteQwkMessage(ctx, packet, h, lines);
      else
        WriteQwkPlaceholder(ctx, packet, h, CorruptedNotice(ctx, conf, h, reader));
    }
    CloseMessageText(ctx, reader);
    EndQwkConference(ctx, packet);
  }

  // Builds MESSAGES.DAT and the indexes from the given conferences.
  void Build(const std::vector<uint16_t>& numbers) {
    CreateMessagesDat(ctx, packet);
    for (uint16_t n : numbers) Scan(*FindConference(ctx, n));
    CloseMessagesDat(ctx, packet);
  }

  // Conference 1, "Fido" in network FN with a limit of `limit` lines,
  // holding one message of the lines "Line 1" to "Line <count>"; the board
  // written and the conference entered.
  void WriteLongMessage(const std::string& from, const std::string& to, const std::string& subject, int count,
                        uint16_t limit) {
    auto& c = board.AddConference(1, "Fido");
    c.NetId = "FN";
    auto& m = c.AddMessage(from, to, subject);
    for (int i = 1; i <= count; ++i) m.Lines.push_back("Line " + std::to_string(i));
    Write();
    ctx.config.NetworkList = "FN ";
    ctx.config.MessageLength[1] = limit;
    Enter(1);
  }

  bool Has(const std::string& name) const {
    return dos::FileExists("C:\\KAVEL1.WRK\\" + name);
  }
  std::string Packet(const std::string& name) const { return File("C:\\KAVEL1.WRK\\" + name); }
};

// Text padded with spaces to whole 128-byte blocks.
inline std::string Blocks(std::string text) {
  if (text.size() % 128) text.append(128 - text.size() % 128, ' ');
  return text;
}

// The lines "Line <from>" to "Line <to>" of WriteLongMessage as the
// packet holds them.
inline std::string NumberedLines(int from, int to) {
  std::string s;
  for (int i = from; i <= to; ++i) s += "Line " + std::to_string(i) + "\xE3";
  return s;
}

// What ends a part of a split message and what heads the part after it.
inline const std::string ContinuedTail = "\xE3[KAVEL: Continued in next message...]\xE3";
inline const std::string ContinuedHead = "[KAVEL: ...continued from previous message]\xE3\xE3";

// A header block laid out field by field, as a reader sees it.
struct ExpectedHeader {
  char Status = ' ';
  std::string Number, Date = "03-07-96", Time = "09:05", To = "ALL", From, Subject;
  std::string Reference;
  int Blocks = 2;
  uint16_t Conference = 1, Logical = 1;

  std::string Bytes() const {
    auto pad = [](std::string s, size_t w) {
      s.resize(w, ' ');
      return s;
    };
    std::string b;
    b += Status;
    b += pad(Number, 7) + pad(Date, 8) + pad(Time, 5) + pad(To, 25) + pad(From, 25) +
         pad(Subject, 25) + std::string(12, ' ') + pad(Reference, 8) +
         pad(std::to_string(Blocks), 6);
    b += '\xE1';
    b += static_cast<char>(Conference & 0xFF);
    b += static_cast<char>(Conference >> 8);
    b += static_cast<char>(Logical & 0xFF);
    b += static_cast<char>(Logical >> 8);
    b += ' ';
    return b;
  }
};

inline std::string LeadingBlock() {
  return Blocks("Produced by Qmail...Copyright (c) 1987 by Sparkware.  All Rights Reserved       "
                "Above for Compatibility with Qmail");
}

}  // namespace kavel::test
