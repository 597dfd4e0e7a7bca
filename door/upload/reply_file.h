// The reply file of a REP packet (BoardId + ".MSG") and its reader: 128-byte
// blocks, the first naming the board, then each reply's header block and
// its text blocks. A partial last block counts as a block padded with
// spaces. The reader owns the open file, the read position in the text of
// the reply it handed out last and the look-aheads into that text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "door/records/qwk_format.h"
#include "platform/dos_handles.h"

namespace kavel {

struct Context;

inline constexpr uint16_t ReplyBlockSize = 128;

// One reply: its header block as the packet holds it (in a reply the
// Number field holds the conference) and the fields the door reads from
// it and from the QWKE lines at the top of its text.
struct Reply {
  QwkHeader Header;
  uint32_t HeaderBlock = 0;  // where the header block is
  uint16_t TextBlocks = 0;   // the block count - 1
  std::string Addressee;     // To, trailing blanks removed, upper case
  std::string Subject;       // trailing blanks removed
  // QWKE: a To: or Subject: line gave Addressee or Subject (at most 30);
  // FromLine holds a From: line's name.
  bool LongTo = false, LongSubject = false, HasFromLine = false;
  std::string FromLine;
  uint16_t Reference = 0;  // the message it answers; 0 none
};

// Where a read stands in a reply's text.
struct ReplyTextPosition {
  uint32_t NextBlock = 0;  // the block the next read takes
  uint32_t End = 0;        // the block after the reply's last one
  // The text block being split into lines and the read position in it.
  uint8_t Block[ReplyBlockSize] = {};
  uint16_t BlockLength = 0;  // usable bytes (trailing padding of the last block cut)
  uint16_t BlockPos = 0;
};

class ReplyFile;

// Reads on in the reply's text from where the reader stood when it was
// made, without moving the reader.
class ReplyLookAhead {
 public:
  // As ReplyFile::NextLine.
  std::string NextLine(bool& atEnd);

 private:
  friend class ReplyFile;
  ReplyLookAhead(ReplyFile& file, const ReplyTextPosition& at) : file_(file), at_(at) {}
  ReplyFile& file_;
  ReplyTextPosition at_;
};

class ReplyFile {
 public:
  explicit ReplyFile(Context& ctx) : ctx_(ctx) {}

  // Opens the file; false when it cannot be opened or its first block does
  // not name the board (it is closed again then).
  bool Open(const std::string& path, const std::string& boardId);
  void Close();
  uint32_t Blocks() const { return blocks_; }

  // The next reply, its text to be read from its first block. Blocks that
  // are no header are skipped (the first of a run reported); a reply that
  // runs past the end of the file ends the reading (reported). nullopt at
  // the end. Whatever was read of a reply, the next starts after it.
  std::optional<Reply> NextReply();

  // The next text line of the reply (E3h ends a line and is not returned).
  // At the reply's end atEnd is set and the characters after the last E3h
  // come back (the last block's trailing blanks and NULs removed). A read
  // never runs past the reply or the file; a line is cut to 255 characters.
  std::string NextLine(bool& atEnd);
  // Reads ahead from here; MoveTo takes the reader to where a look-ahead
  // stands, so that what it read counts as read.
  ReplyLookAhead LookAhead() { return ReplyLookAhead(*this, at_); }
  void MoveTo(const ReplyLookAhead& ahead) { at_ = ahead.at_; }
  // The reply's first text line as it stands in the block being read, or
  // in the next block (up to its 127th character) when none is being read.
  std::string FirstLineAhead();
  // Reads past the reply's text blocks that were not read yet.
  void SkipText();

 private:
  friend class ReplyLookAhead;
  void ReadBlock(uint32_t index, uint8_t* out);
  std::string ReadLine(ReplyTextPosition& at, bool& atEnd);

  Context& ctx_;
  DataFile file_;
  std::string boardId_;
  uint32_t blocks_ = 0;  // blocks in the file
  uint32_t next_ = 1;    // the block the next header is looked for in
  uint32_t badRun_ = 0;  // blocks in a row that were no header
  ReplyTextPosition at_;
};

}  // namespace kavel
