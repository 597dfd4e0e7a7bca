// The Blue Wave reply source: the records of <ID>.UPL, each with its text
// file, handed out as replies in the board's terms. A record is refused,
// with its number and the reason on the caller's screen and in the log,
// when its area tag names no conference or its text file is not a plain
// file of the packet or is too large; the others are posted. The whole
// upload of a .NEW packet, once expanded, is ReadBlueWaveReplies.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "door/records/bluewave_records.h"
#include "door/upload/reply_file.h"
#include "door/upload/reply_source.h"
#include "door/upload/upload_outcome.h"

namespace kavel {

struct Context;
class BlueWaveAreas;

// The longest text a reply may have: what a REP reply's blocks can carry.
inline constexpr uint64_t LongestReplyText = 65535ull * ReplyBlockSize;

// The text of a reply file as the poster reads it: lines ended by CR, LF
// or CR LF, each cut to 255 characters, and what follows the last line end
// (a lone blank there, which MultiMail leaves, is nothing). Kludge lines
// (beginning 01h) are dropped unless `keepKludges`.
struct ReplyLines {
  std::vector<std::string> Lines;
  std::string Tail;
};
ReplyLines SplitReplyText(std::string_view bytes, bool keepKludges);

class BlueWaveReplies final : public ReplySource, public ReplyText {
 public:
  // `uplName` is the UPL's name as the caller is told it.
  BlueWaveReplies(Context& ctx, const BlueWaveAreas& areas, std::string uplName, std::vector<UplRecord> records);

  std::optional<Reply> NextReply() override;
  ReplyText& Text() override { return *this; }
  // Deletes the UPL and the text files read.
  void Finish() override;
  // Records refused so far.
  uint16_t Refused() const { return refused_; }

  std::string NextLine(bool& atEnd) override;
  void ReadAhead(const std::function<bool(const std::string& line)>& line) override;
  // A netmail record's address, as the router reads an address line
  // (";NM:net/node"); empty for any other record: a Blue Wave text has no
  // address line.
  std::string FirstLine() override;
  void SkipText() override;

 private:
  // The reply of record `index`, its text loaded; nullopt when the record
  // is refused or inactive (reported).
  std::optional<Reply> Take(size_t index);
  void Refuse(size_t index, const std::string& why);

  Context& ctx_;
  const BlueWaveAreas& areas_;
  std::string uplName_;
  std::vector<UplRecord> records_;
  size_t next_ = 0;
  uint16_t refused_ = 0;
  std::vector<std::string> read_;  // text files read, deleted at the end

  ReplyLines text_;
  size_t line_ = 0;     // the next of text_.Lines
  bool ended_ = false;  // the tail was handed out
  std::string address_;
};

// The .NEW packet expanded in the work directory: finds the UPL (any
// case), refuses the whole packet when it is torn or was made for another
// caller or board, posts its replies, then applies the offline
// configuration and answers the file requests. Failed when the packet
// cannot be read (nothing of it was posted then). `tally`, when given,
// gets what its replies came to.
UploadOutcome ReadBlueWaveReplies(Context& ctx, UploadTally* tally);

}  // namespace kavel
