/*
 * Splits a reply file into headers and text lines, holding one block of text at a time. Open must
 * succeed first; then each NextReply decodes a header, sets the text position to that reply's
 * blocks and already moves the header search past them. Text reads work on a position kept apart
 * from that search, so a caller may leave text unread. Look-aheads copy the position and go
 * through the same ReadLine as the reader itself.
 */
#include "door/upload/reply_file.h"

#include <cstring>

#include "door/core/context.h"
#include "door/core/door_output.h"
#include "door/core/fatal_error.h"
#include "door/data/file_access.h"
#include "door/records/qwk_format.h"
#include "door/records/text_helpers.h"
#include "door/upload/reply_long_fields.h"
#include "platform/dos.h"

namespace kavel {

namespace {

constexpr size_t LongestLine = 255;

bool IsControlAddressee(const std::string& name) {
  return name == "QMAIL" || name == "KAVEL" || name == "HUSKO" || name == "TELDO";
}

// A reply as its header block gives it, before its text is read.
Reply ReplyOf(const QwkHeader& h) {
  Reply reply;
  reply.Conference = TextNumber(TrimRight(h.Number));
  reply.Private = h.Status == '*' || h.Status == '+';
  reply.Date = h.Date;
  reply.Time = h.Time;
  reply.From = TrimRight(h.From);
  reply.Addressee = UpperText(TrimRight(h.To));
  reply.Subject = TrimRight(h.Subject);
  // The logged fields keep the header's text as it came, neither trimmed nor put in upper case.
  reply.LoggedTo = h.To;
  reply.LoggedSubject = h.Subject;
  const int32_t ref = TextNumber(TrimRight(h.Reference));
  // A number outside 1 to 65535 means no reference; 70000 would otherwise be cut to 4464.
  reply.Reference = ref > 0 && ref <= 65535 ? static_cast<uint16_t>(ref) : 0;
  return reply;
}

}  // namespace

std::string ReplyLookAhead::NextLine(bool& atEnd) { return file_.ReadLine(at_, atEnd); }

// Block `index` of the reply file; a partial last block is padded with
// blanks, so every block read is whole.
void ReplyFile::ReadBlock(uint32_t index, uint8_t* out) {
  std::memset(out, ' ', ReplyBlockSize);
  size_t got = 0;
  dos::Result e = file_.ReadAt(static_cast<uint64_t>(index) * ReplyBlockSize, out, ReplyBlockSize, &got);
  // Bytes that arrived before an error are kept, with blanks after them; only a failure that
  // brought nothing is fatal.
  if (e.Failed() && got == 0) IoErrorFatal(ctx_, e, file_.Path);
}

bool ReplyFile::Open(const std::string& path, const std::string& boardId) {
  if (file_.IsOpen()) CloseData(ctx_, file_);
  path_ = path;
  boardId_ = boardId;
  blocks_ = 0;
  next_ = 1;
  badRun_ = 0;
  at_ = ReplyTextPosition{};
  if (OpenData(ctx_, file_, ReplyBlockSize, path, KindPath, OpenExisting).Failed()) return false;
  // Rounded up so that a partial block counts: 300 bytes make 3 blocks.
  blocks_ = static_cast<uint32_t>((file_.Size() + ReplyBlockSize - 1) / ReplyBlockSize);
  // Block 0 holds the packet name, padded with blanks.
  bool named = false;
  if (blocks_ > 0) {
    uint8_t block[ReplyBlockSize];
    ReadBlock(0, block);
    std::string text(reinterpret_cast<const char*>(block), ReplyBlockSize);
    // Only the file's side is put in upper case, so boardId has to be passed in upper case.
    named = UpperText(TrimRight(text)) == boardId;
  }
  if (!named) CloseData(ctx_, file_);
  return named;
}

void ReplyFile::Close() {
  if (file_.IsOpen()) CloseData(ctx_, file_);
}

void ReplyFile::Finish() {
  Close();
  (void)dos::DeleteFile(path_);  // the work directory is emptied at log-off too
}

std::optional<Reply> ReplyFile::NextReply() {
  while (next_ < blocks_) {
    const uint32_t at = next_;
    uint8_t block[ReplyBlockSize];
    ReadBlock(at, block);
    QwkHeader header;
    DecodeQwkHeader(block, header);
    ++next_;
    const int32_t blocks = TextNumber(TrimRight(header.Blocks));
    if (blocks < 1) {
      // Not a reply's header: try the next block.
      if (badRun_++ == 0)
        RedLine(ctx_, "SORRY: Block " + NumberText(at) + " of " + boardId_ + ".MSG" +
                          " is not a message header -- skipped");
      continue;
    }
    badRun_ = 0;
    // next_ is at most blocks_ here, so the subtraction cannot wrap. With 10 blocks and a header
    // in block 7, two blocks are left: a count of 3 fits, a count of 4 does not.
    if (static_cast<uint32_t>(blocks - 1) > blocks_ - next_) {
      RedLine(ctx_, "SORRY: The message in block " + NumberText(at) + " runs past the end of " + boardId_ +
                        ".MSG" + " -- skipped");
      // Leaves nothing to search, so later calls return nullopt as well.
      next_ = blocks_;
      return std::nullopt;
    }
    textBlocks_ = static_cast<uint16_t>(blocks - 1);
    at_ = ReplyTextPosition{};
    at_.NextBlock = next_;
    at_.End = next_ + textBlocks_;
    next_ = at_.End;
    Reply reply = ReplyOf(header);
    // Comes before the control test, because a To: line can replace the addressee that test looks
    // at.
    if (ctx_.config.Qwke) ReadLongFields(*this, reply);
    if (IsControlAddressee(reply.Addressee)) reply.Kind = ReplyKind::Control;
    return reply;
  }
  return std::nullopt;
}

std::string ReplyFile::ReadLine(ReplyTextPosition& at, bool& atEnd) {
  std::string line;
  atEnd = false;
  for (;;) {
    // A line may cross blocks: the characters gathered so far stay in `line` while the next block
    // is loaded.
    if (at.BlockPos >= at.BlockLength) {
      if (at.NextBlock >= at.End || at.NextBlock >= blocks_) {
        atEnd = true;
        return line;
      }
      ReadBlock(at.NextBlock, at.Block);
      ++at.NextBlock;
      at.BlockPos = 0;
      at.BlockLength = ReplyBlockSize;
      // A last block of nothing but padding gets length 0, and the next round then reports the
      // end.
      if (at.NextBlock >= at.End) {
        // The padding of the last block is no text.
        while (at.BlockLength > 0 &&
               (at.Block[at.BlockLength - 1] == ' ' || at.Block[at.BlockLength - 1] == 0))
          --at.BlockLength;
      }
      continue;
    }
    char c = static_cast<char>(at.Block[at.BlockPos++]);
    if (c == QwkLineEnd) return line;
    // Characters past the limit are dropped but still read, so the next line starts after the E3h
    // and not in the middle of this one.
    if (line.size() < LongestLine) line += c;
  }
}

std::string ReplyFile::NextLine(bool& atEnd) { return ReadLine(at_, atEnd); }

void ReplyFile::ReadAhead(const std::function<bool(const std::string& line)>& line) {
  ReplyLookAhead ahead = LookAhead();
  // The callback also gets the line that comes with atEnd, which may be empty.
  for (bool atEnd = false; !atEnd;)
    if (!line(ahead.NextLine(atEnd))) return;
}

std::string ReplyFile::FirstLine() {
  if (at_.BlockPos < at_.BlockLength) {
    // QWKE lines were read off the top: the text goes on inside this block.
    bool atEnd = false;
    return LookAhead().NextLine(atEnd);
  }
  if (at_.NextBlock >= blocks_ || at_.NextBlock >= at_.End) return {};
  uint8_t block[ReplyBlockSize];
  std::memset(block, ' ', sizeof block);
  size_t got = 0;
  // A block that cannot be read has no address line; the poster's read of
  // the same block reports it.
  static_cast<void>(file_.ReadAt(static_cast<uint64_t>(at_.NextBlock) * ReplyBlockSize, block, ReplyBlockSize, &got));
  std::string first;
  for (size_t i = 0; i < ReplyBlockSize - 1 && block[i] != static_cast<uint8_t>(QwkLineEnd); ++i)
    first += static_cast<char>(block[i]);
  return first;
}

void ReplyFile::SkipText() {
  at_.NextBlock = at_.End;
  // An empty block together with NextBlock at End makes the next ReadLine report the end at once.
  at_.BlockLength = at_.BlockPos = 0;
}

}  // namespace kavel
