// Which new messages a caller gets, for the download and the new-mail
// check alike: the walk of the conference table, each joined
// conference's messages after its last-read pointer by its scan mode, and
// the stops (an abort key, a reply another node is still posting). Into a
// packet the limits apply (per conference, per packet, the space for the
// message file), the texts are read, the caller's marks are written into
// the host's headers and each message goes to the packet's writer; a
// count reads the headers alone and moves nothing.
#pragma once

#include <cstdint>
#include <string>

#include "door/download/packet_writer.h"

namespace kavel {

struct Context;
struct Conference;
struct MessageHeader;
struct MessageTextReader;

// What a conference gave.
struct ConferenceTally {
  uint32_t Taken = 0;
  uint32_t Personal = 0;  // into a packet: the writer's; counted: to the caller by name
  uint16_t Remaining = 0;  // messages after the last header read
};

// The screens of the one who runs the walk.
class SelectionListener {
 public:
  // A joined conference with new messages, before its first header is read.
  virtual void ConferenceStarts(const Conference& conference) = 0;
  // After every fifth header of a conference.
  virtual void HeadersRead() {}
  virtual void ConferenceEnds(const Conference& conference, const ConferenceTally& tally) = 0;
  // After each entry of the table, looked at or not; false ends the walk.
  virtual bool EntryDone(bool lastEntry) {
    (void)lastEntry;
    return true;
  }

 protected:
  ~SelectionListener() = default;
};

enum class SelectionEnd : uint8_t {
  Done,
  Stopped,  // the listener ended it
  Aborted,  // the caller pressed an abort key; into a packet, every pointer is as it was
};
struct [[nodiscard]] SelectionResult {
  SelectionEnd End = SelectionEnd::Done;
  bool Full = false;             // a limit stopped the packet
  uint16_t ConferencesLeft = 0;  // joined conferences a full packet left out
  PacketCounts Counts;           // the packet's at the end
};

// Into a packet: each conference's new last-read pointer is set to the
// last header read.
SelectionResult SelectIntoPacket(Context& ctx, uint32_t spaceLimitK, PacketWriter& writer,
                                 SelectionListener& listener);
// Counting only; no limits.
SelectionResult CountNewMessages(Context& ctx, SelectionListener& listener);

// "CORRUPTED [path] " + marker for a message whose text is missing, shown
// and logged; the reader is closed, so that the next message is looked for
// from the top of its file.
std::string CorruptedNotice(Context& ctx, const Conference& conference, const MessageHeader& header,
                            MessageTextReader& reader);

}  // namespace kavel
