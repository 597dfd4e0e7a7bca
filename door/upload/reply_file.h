// The REP's reply source: its reply file (BoardId + ".MSG"), 128-byte
// blocks, the first naming the board, then each reply's header block (in
// the QWK layout, its Number field holding the conference) and its text
// blocks, lines ended by E3h. A partial last block counts as a block padded
// with spaces. The reader owns the open file, the read position in the
// text of the reply it handed out last and the look-aheads into that text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "door/upload/reply_source.h"
#include "platform/dos_handles.h"

namespace kavel {

struct Context;

inline constexpr uint16_t ReplyBlockSize = 128;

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

class ReplyFile final : public ReplySource, public ReplyText {
 public:
  explicit ReplyFile(Context& ctx) : ctx_(ctx) {}

  // Opens the file; false when it cannot be opened or its first block does
  // not name the board (it is closed again then).
  bool Open(const std::string& path, const std::string& boardId);
  void Close();
  uint32_t Blocks() const { return blocks_; }

  // The next reply, its text to be read from its first block, after the
  // QWKE From:, To: and Subject: lines when the door speaks QWKE; a reply
  // to QMAIL, KAVEL, HUSKO or TELDO is a control message. Blocks that are
  // no header are skipped (the first of a run reported); a reply that runs
  // past the end of the file ends the reading (reported). nullopt at the
  // end.
  std::optional<Reply> NextReply() override;
  ReplyText& Text() override { return *this; }
  // Closes and deletes the file.
  void Finish() override;
  // The text blocks of the reply handed out last (its block count - 1).
  uint16_t TextBlocks() const { return textBlocks_; }

  // The next text line of the reply (E3h ends a line and is not returned).
  // At the reply's end atEnd is set and the characters after the last E3h
  // come back (the last block's trailing blanks and NULs removed). A read
  // never runs past the reply or the file; a line is cut to 255 characters.
  std::string NextLine(bool& atEnd) override;
  void ReadAhead(const std::function<bool(const std::string& line)>& line) override;
  // Reads ahead from here; MoveTo takes the reader to where a look-ahead
  // stands, so that what it read counts as read.
  ReplyLookAhead LookAhead() { return ReplyLookAhead(*this, at_); }
  void MoveTo(const ReplyLookAhead& ahead) { at_ = ahead.at_; }
  // The reply's first text line as it stands in the block being read, or
  // in the next block (up to its 127th character) when none is being read.
  std::string FirstLine() override;
  // Reads past the reply's text blocks that were not read yet.
  void SkipText() override;

 private:
  friend class ReplyLookAhead;
  void ReadBlock(uint32_t index, uint8_t* out);
  std::string ReadLine(ReplyTextPosition& at, bool& atEnd);

  Context& ctx_;
  DataFile file_;
  std::string path_;
  std::string boardId_;
  uint32_t blocks_ = 0;  // blocks in the file
  uint32_t next_ = 1;    // the block the next header is looked for in
  uint32_t badRun_ = 0;  // blocks in a row that were no header
  uint16_t textBlocks_ = 0;
  ReplyTextPosition at_;
};

}  // namespace kavel
