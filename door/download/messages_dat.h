// MESSAGES.DAT of a QWK packet: 128-byte blocks, the leading block, then per
// message a header block followed by its text blocks, each line ending in
// 0xE3. The writer takes one message at a time, strictly forward: only the
// header of the message being written is rewritten in place, so memory does
// not grow with the packet. The conference and personal indexes are written
// alongside.
//
// A build goes:
//   CreateMessagesDat(ctx, packet);
//   for each conference: BeginQwkConference(ctx, packet, conf);
//     for each message:  WriteQwkMessage(...) or WriteQwkPlaceholder(...)
//                        (or BeginQwkMessage, AddQwkLine..., EndQwkMessage)
//     EndQwkConference(ctx, packet);
//   AddNetStatus(ctx, packet);   // when wanted (net_status.h)
//   CloseMessagesDat(ctx, packet);
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door/data/file_paths.h"
#include "door/data/message_base.h"
#include "door/data/message_text.h"
#include "door/download/packet_output.h"
#include "door/records/qwk_format.h"

namespace kavel {

struct Context;
struct Conference;

// "%" makes the next character literal; "$&[]~^" are dropped otherwise.
std::string CleanSubject(std::string_view subject);
// The host's " 3-07-96" and " 9:05" as packets show them: "03-07-96",
// "09:05"; an hour "24" becomes "00".
std::string QwkDate(std::string_view hostDate);
std::string QwkTime(std::string_view hostTime);
// To the caller by name (CallerToName) or to every reader personally (0x15).
bool AddressedToCaller(const Context& ctx, const MessageHeader& header);
// To, From and Subject as the header block shows them, before its cut to
// 25: upper case, the caller's whole name for a To beginning with 0x15, the
// subject cleaned. QWKE packets carry the longer ones in the text.
struct QwkNames {
  std::string To, From, Subject;
};
QwkNames QwkFullNames(const Context& ctx, const MessageHeader& header);
// The header block of a host message before its block count is known;
// FillQwkHeader fills one kept from message to message.
void FillQwkHeader(const Context& ctx, const MessageHeader& header, uint16_t conference,
                   uint32_t logicalNumber, QwkHeader& qwk);
QwkHeader MakeQwkHeader(const Context& ctx, const MessageHeader& header, uint16_t conference,
                        uint32_t logicalNumber);

// One host line made ready for storing (tabs, net lines, the tear line,
// wrapping to `width`): the pieces to store, each ending in 0xE3 (a line
// after the tear line is one piece, stored as it came). Empty when the line
// is dropped. `afterTear` carries the tear-line state from line to line.
void QwkLinePieces(std::string_view hostLine, bool& afterTear, uint16_t width,
                   std::vector<std::string>& pieces);

// Notices around a message split by its network's line limit.
inline constexpr std::string_view ContinuedNotice = "\xE3[KAVEL: Continued in next message...]\xE3";
inline constexpr std::string_view ContinuationNotice =
    "[KAVEL: ...continued from previous message]\xE3\xE3";

struct QwkPacket {
  PacketOutput Messages;         // MESSAGES.DAT
  PacketOutput PersonalIndex;    // PERSONAL.NDX
  PacketOutput ConferenceIndex;  // nnn.NDX of the conference being written

  // Counters of the build: messages (the logical number of the latest)
  // and those with a PERSONAL.NDX record; the same for the conference.
  uint32_t MessageCount = 0;
  uint32_t PersonalCount = 0;
  uint32_t ConferenceMessages = 0;
  uint32_t ConferencePersonal = 0;

  // The conference being written and its network's message format.
  const Conference* Current = nullptr;
  bool PlainCharacters = false;
  std::array<char, 256> Filter{};  // FilterQwkChar of every byte
  uint16_t LineLimit = 0;    // 0: no limit
  uint16_t Width = 256;      // 256: no wrapping

  // The message part being written.
  bool InMessage = false;
  MessageHeader Source;      // the host header it came from (for a split)
  QwkHeader Header;
  uint64_t HeaderOffset = 0;
  uint64_t TextBytes = 0;
  uint32_t PartLines = 0;
  bool AfterTear = false;
  bool SplitPending = false;
  std::vector<std::string> Pieces;  // reused line by line
};

// Creates MESSAGES.DAT with its leading block, and PERSONAL.NDX.
void CreateMessagesDat(Context& ctx, QwkPacket& packet);
// Creates the conference's index file and takes its message format.
void BeginQwkConference(Context& ctx, QwkPacket& packet, const Conference& conference);
// Closes the conference's index; deleted when empty or the caller wants no
// index files.
void EndQwkConference(Context& ctx, QwkPacket& packet);

// Starts a message: its header block, the index records.
void BeginQwkMessage(Context& ctx, QwkPacket& packet, const MessageHeader& header);
// One host text line; may finish the part and start the next when the
// network's line limit was reached.
void AddQwkLine(Context& ctx, QwkPacket& packet, std::string_view hostLine);
// Fills the last text block and completes the header block.
void EndQwkMessage(Context& ctx, QwkPacket& packet);

// A whole message from its host text lines; hidden lines (";") only when
// the caller wants hidden message headers.
void WriteQwkMessage(Context& ctx, QwkPacket& packet, const MessageHeader& header,
                     const std::vector<std::string>& lines);
// A message stored with the single text `text` in place of its own (the
// notice of a message whose text is missing).
void WriteQwkPlaceholder(Context& ctx, QwkPacket& packet, const MessageHeader& header, std::string_view text);

// Size of MESSAGES.DAT in 128-byte blocks and in whole K bytes.
uint32_t PacketBlocks(const QwkPacket& packet);
uint32_t PacketKBytes(const QwkPacket& packet);

// Writes what is buffered and closes MESSAGES.DAT and PERSONAL.NDX;
// PERSONAL.NDX is deleted when empty or the caller wants no index files.
void CloseMessagesDat(Context& ctx, QwkPacket& packet);
// Closes every packet file without finishing it (an aborted download).
void ClosePacketFiles(Context& ctx, QwkPacket& packet);

}  // namespace kavel
