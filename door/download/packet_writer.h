// The packet format's side of a download. The message selection
// (message_selection.h) hands each message over as a value, conference by
// conference; the writer stores them in its format and adds the files
// around them. QWK is the first format (qwk_writer.h); the one a download
// writes is chosen in packet_format.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door/download/display_files.h"

namespace kavel {

struct Conference;
struct MessageHeader;

// What the packet holds so far; the download's limits are judged on it.
struct PacketCounts {
  uint32_t Messages = 0;  // each part of a message the format splits counts
  uint32_t Personal = 0;  // of them, to the caller
  uint32_t ConferenceMessages = 0;  // the same for the conference being written
  uint32_t ConferencePersonal = 0;
  uint32_t KBytes = 0;  // the message file, in whole K bytes
};

// One message for the packet: the host header (its Status as the scan
// rewrote it) and its text lines as the host stores them.
struct PacketMessage {
  const MessageHeader& Header;
  const std::vector<std::string>& Lines;
};

// A build goes Begin, then per conference BeginConference, Message or
// CorruptedMessage for each message, EndConference; then NetStatus when
// wanted, EndMessages, AddControlFiles and AddPointerFile last. Abandon
// closes whatever is open without finishing it (the destructor does as
// much when a fatal error unwinds the build). I/O errors are fatal.
class PacketWriter {
 public:
  virtual ~PacketWriter() = default;

  // The archive's name for the call's build `build` (1 for the first).
  virtual std::string ArchiveName(uint16_t build) const = 0;
  // The format as the caller's texts name it ("Compressing QWK packet...").
  virtual std::string_view FormatName() const = 0;

  virtual PacketCounts Begin() = 0;
  virtual PacketCounts BeginConference(const Conference& conference) = 0;
  virtual PacketCounts Message(const PacketMessage& message) = 0;
  // A message whose text is missing, stored with `text` alone.
  virtual PacketCounts CorruptedMessage(const MessageHeader& header, std::string_view text) = 0;
  virtual void EndConference() = 0;
  // The caller's net status, after the last conference.
  virtual void NetStatus() = 0;
  virtual void EndMessages() = 0;
  // The files that describe the packet and the board's display files;
  // also for a packet without messages, which is what the format's
  // readers take for an empty ("dummy") packet.
  virtual DisplayFiles AddControlFiles() = 0;
  // The conferences' new last-read pointers, last of all.
  virtual void AddPointerFile() = 0;
  virtual void Abandon() = 0;
};

}  // namespace kavel
