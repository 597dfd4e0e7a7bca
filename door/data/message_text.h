// The texts of a conference's messages in GTMSGS\nnnnn.MES, ten messages to
// a file, each behind a marker line, read forward for a scan.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/dos_handles.h"

namespace kavel {

struct Context;
struct Conference;

// Where message n's text lives: "GTMSGS\" + file number + ".MES" below the
// conference directory, and the marker line that begins it.
struct TextLocation {
  std::string File;    // "GTMSGS\00001.MES"
  std::string Marker;  // "\x18SOM" + digit
  uint16_t FileNumber = 0;
};
TextLocation LocateText(uint16_t number);

// Forward reader of message texts for a scan in ascending number: keeps one
// text file open and goes on from where the previous message ended.
struct MessageTextReader {
  TextFile File;
  std::string OpenPath;   // DOS path of the open file
  uint16_t LastNumber = 0;
  bool AtEnd = false;
  bool HavePending = false;
  std::string Pending;    // a marker line read past the end of a text
  dos::PathCache Paths;   // the conference's GTMSGS directory
  std::string Line;       // read buffers kept from message to message
  std::vector<std::string> Spare;
};
// The text lines of message `number`; false when its file or marker is
// missing (the caller decides what that means).
bool ReadMessageText(Context& ctx, MessageTextReader& reader, const Conference& conf,
                     uint16_t number, std::vector<std::string>& lines);
void CloseMessageText(Context& ctx, MessageTextReader& reader);

}  // namespace kavel
