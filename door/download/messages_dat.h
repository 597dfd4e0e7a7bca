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
//     for each message:  WriteQwkMessage(...) or WriteCorruptedMessage(...)
//                        (or BeginQwkMessage, AddQwkLine..., EndQwkMessage)
//     EndQwkConference(ctx, packet);
//   AddNetStatus(ctx, packet);   // when wanted (packet_files.h)
//   CloseMessagesDat(ctx, packet);
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door/data/message_base.h"
#include "door/download/packet_output.h"

namespace kavel {

struct Context;
struct Conference;

inline constexpr size_t QwkBlockSize = 128;
inline constexpr char QwkLineEnd = '\xE3';
inline constexpr uint8_t QwkActiveMessage = 0xE1;
inline constexpr char MessagesDatName[] = "MESSAGES.DAT";
// Block 1, padded with spaces to 128 bytes.
inline constexpr std::string_view QwkLeadingText =
    "Produced by Qmail...Copyright (c) 1987 by Sparkware.  All Rights Reserved       "
    "Above for Compatibility with Qmail";
// Longest text line the door handles, as the host's strings are.
inline constexpr size_t QwkLongestLine = 255;

// A header block's fields as stored: the text fields at their full width
// (space-padded), the numbers binary.
struct QwkHeader {
  char Status = ' ';
  std::string Number;     // 7
  std::string Date;       // 8, MM-DD-YY
  std::string Time;       // 5, HH:MM
  std::string To;         // 25
  std::string From;       // 25
  std::string Subject;    // 25
  std::string Password;   // 12
  std::string Reference;  // 8
  std::string Blocks;     // 6, including the header block
  uint8_t Active = QwkActiveMessage;
  uint16_t Conference = 0;
  uint16_t LogicalNumber = 0;
};
// Text fields are space-padded or cut to their width.
void EncodeQwkHeader(const QwkHeader& header, uint8_t* block);
void DecodeQwkHeader(const uint8_t* block, QwkHeader& header);

// The character filter of every text byte stored (also used by the reply
// poster): 00h, 18h and 1Ah become "~"; a conference asking for plain
// characters also turns 80h-FDh and FFh into "~" and FEh into "*". 0xE3 is
// never changed.
char FilterQwkChar(char c, bool plainCharacters);
// "%" makes the next character literal; "$&[]~^" are dropped otherwise.
std::string CleanSubject(std::string_view subject);
// The host's " 3-07-96" and " 9:05" as packets show them: "03-07-96",
// "09:05"; an hour "24" becomes "00".
std::string QwkDate(std::string_view hostDate);
std::string QwkTime(std::string_view hostTime);
// To the caller by name (CallerToName) or to every reader personally (0x15).
bool AddressedToCaller(const Context& ctx, const MessageHeader& header);
// The header block of a host message before its block count is known.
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

// The DOS path of a packet file in the work directory.
std::string PacketFilePath(const Context& ctx, std::string_view name);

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
// A message whose text is missing: stored with the single text
// "CORRUPTED [path] " + marker, shown and logged; the reader is rewound so
// the next message is looked for from the top of its file.
void WriteCorruptedMessage(Context& ctx, QwkPacket& packet, const MessageHeader& header,
                           MessageTextReader& reader);

// Size of MESSAGES.DAT in 128-byte blocks and in whole K bytes.
uint32_t PacketBlocks(const QwkPacket& packet);
uint32_t PacketKBytes(const QwkPacket& packet);

// Writes what is buffered and closes MESSAGES.DAT and PERSONAL.NDX;
// PERSONAL.NDX is deleted when empty or the caller wants no index files.
void CloseMessagesDat(Context& ctx, QwkPacket& packet);
// Closes every packet file without finishing it (an aborted download).
void ClosePacketFiles(Context& ctx, QwkPacket& packet);

}  // namespace kavel
