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
  // The open file's conference directory and file number: a later text
  // is known to lie in it without building its path.
  std::string OpenDirectory;
  uint16_t OpenFileNumber = 0;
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

// What a scan finds of a message whose header it has read.
enum class TextState : uint8_t {
  Whole,    // the text, complete
  Missing,  // no text: the message is damaged
};
// ReadMessageText for a scan of a base that other nodes may be posting to
// right now. `base` is the scan's open MESSAGE.CTL, from which the header
// was read. A post writes its header only once its text is whole, so a
// text found is whole; what the file holds past the last header (a post
// under way, or one cut short that the next post writes over) is not kept
// for the next message.
TextState ReadSettledText(Context& ctx, MessageTextReader& reader, const Conference& conf,
                          const DataFile& base, uint16_t number, std::vector<std::string>& lines);

// The end of the text file of message `number`, the next one its base
// numbers, opened for appending: where the texts begin that no header
// points at (a post cut short between its text and its header), or where
// a closing Ctrl-Z is, or the file's length; and whether the file ends
// inside a line there (damage from elsewhere: a new marker must not be
// joined to it).
struct TextTail {
  uint64_t Size = 0;          // the file's length
  uint64_t Cut = 0;           // where the text of the new message goes
  bool WithoutHeader = false;  // what lies past Cut is texts without a header
  bool InLine = false;
};
dos::Result FindTextsWithoutHeader(const TextFile& file, uint16_t number, TextTail& tail);

}  // namespace kavel
