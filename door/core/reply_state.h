// What the reply reader holds while one REP upload is read: the open reply
// file with its read position, the reply being handled and the upload's
// counters. It lives in the Context so that the poster, the netmail router
// and the control messages all read the same reply.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "door/core/duplicate_index_state.h"
#include "door/records/message_header.h"
#include "door/records/qwk_format.h"
#include "platform/dos_handles.h"

namespace kavel {

inline constexpr uint16_t ReplyBlockSize = 128;

struct ReplyState {
  // The reply file (BoardId + ".MSG"), 128-byte blocks. A partial last
  // block counts as a block padded with spaces.
  DataFile File;
  uint32_t FileBlocks = 0;  // blocks in the file
  uint32_t NextBlock = 0;   // the block the next read takes

  // The text block being split into lines and the read position in it.
  uint8_t Block[ReplyBlockSize] = {};
  uint16_t BlockLength = 0;  // usable bytes (trailing padding of the last block cut)
  uint16_t BlockPos = 0;

  // The reply whose header block was read last. In a reply the Number
  // field holds the conference.
  QwkHeader Header;
  uint16_t TextBlocks = 0;   // text blocks of the reply (block count - 1)
  uint32_t ReplyEnd = 0;     // the block after the reply's last one
  std::string Addressee;     // To, trailing blanks removed, upper case
  std::string Subject;       // trailing blanks removed
  // QWKE: a To: or Subject: line gave Addressee or Subject (at most 30);
  // FromLine holds a From: line's name.
  bool LongTo = false, LongSubject = false, HasFromLine = false;
  std::string FromLine;
  uint16_t Reference = 0;
  MessageHeader NewHeader;
  std::string ReplyNote;     // at most 79 characters
  bool IsNetmail = false;
  bool RemoteAddressee = false;
  bool SkipAddressLine = false;

  // The upload.
  bool FirstReplyOfPacket = true;
  uint16_t RepliesPosted = 0;
  uint16_t NetmailCreditsUsed = 0;
  bool AccountsPending = false;  // replies are being posted, not yet settled
  // The duplicate check's index of each conference posted into, by its
  // directory; built on the first check of the upload.
  std::map<std::string, DuplicateIndex> Duplicates;
};

}  // namespace kavel
