// A fixture board ready for a download: the caller's control record at its
// defaults, conferences joined at a pointer, a clock that moves a second
// per reading (so a missing key ends in the input time-out instead of a
// hang) and the free disk space the test names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "door/data/conference_table.h"
#include "door/data/message_base.h"
#include "door/records/bytes.h"
#include "door/startup/early_phase.h"
#include "door/startup/prompt_texts.h"
#include "tests/download/packet_board.h"

namespace kavel::test {

struct DownloadBoard : PacketBoard {
  DateTime clock{1996, 12, 21, 14, 5, 0};

  DownloadBoard() {
    ctx.terminal.TimeSliceMs = 0;
    ctx.terminal.ReadClock = [this] {
      DateTime now = clock;
      if (++clock.Second == 60) {
        clock.Second = 0;
        ++clock.Minute;
      }
      return now;
    };
    ctx.session.LogonMinute = 14 * 60 + 5;
    ctx.session.TimeLimit = 120;
    ctx.session.CallerClass = 'B';
    BuildPromptTexts(ctx.session);
    ctx.download.FreeDiskBytes = [] { return uint64_t{1} << 32; };
    ctx.control.LastDownload = dos::PackStamp(fixture::LocalTime({1996, 3, 1}));
  }

  // Writes the board and makes the caller a user of it.
  void Ready() {
    Write();
    Caller("John Doe");
  }

  // The door's entry, joined with its base opened.
  Conference& Join(uint16_t number, uint16_t lastRead = 0, uint8_t scanMode = 3) {
    Conference& c = Enter(number);
    c.State = Joined;
    c.ScanMode = scanMode;
    c.LastRead = c.NewLastRead = lastRead;
    OpenConferenceBase(ctx, c);
    return c;
  }

  void Type(std::string_view keys) {
    for (char k : keys) ctx.terminal.LocalKeys.push_back({static_cast<unsigned char>(k), false});
  }

  // Record `number` of a conference's MESSAGE.CTL as stored.
  std::string HeaderRecord(uint16_t conference, uint16_t number) {
    std::string ctl = File(board.FindConference(conference)->Dir + "\\MESSAGE.CTL");
    uint16_t low = GetWord(reinterpret_cast<const uint8_t*>(ctl.data()), 1);
    return ctl.substr(size_t{uint16_t(number - low)} * 128, 128);
  }

  // The lines of a CR LF text file of the packet.
  std::vector<std::string> PacketLines(const std::string& name) {
    std::vector<std::string> lines;
    std::string text = Packet(name);
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find("\r\n", at);
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    return lines;
  }

  // Names of the files in the work directory.
  std::vector<std::string> WorkFiles() {
    std::vector<dos::DirEntry> found;
    EXPECT_EQ(dos::FindFiles("C:\\KAVEL1.WRK\\*.*", found), dos::Ok);
    std::vector<std::string> names;
    for (const auto& e : found) names.push_back(e.Name);
    return names;
  }
};

// Adds `count` messages of one line each.
inline void AddMessages(fixture::Conference& c, int count, const std::string& to = "All") {
  for (int i = 0; i < count; ++i)
    c.AddMessage("Ann Lee", to, "Note " + std::to_string(i + 1)).Lines = {"Text " + std::to_string(i + 1)};
}

}  // namespace kavel::test
