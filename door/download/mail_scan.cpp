/*
 * Reads a conference's message headers in order and judges which of them the caller gets.
 * HeaderScan takes from record 0 the number its message numbers are counted from; Start sets the
 * position, Next hands out decoded headers from a buffered chunk, and RewriteStatus changes the
 * record Next gave last. SelectMessage judges one header by itself and keeps no state between
 * calls.
 */
#include "door/download/mail_scan.h"

#include <algorithm>

#include "door/core/context.h"
#include "door/core/fatal_error.h"
#include "door/data/conference_table.h"
#include "door/records/text_helpers.h"
#include "door/terminal/line_input.h"

namespace kavel {

namespace {

constexpr uint32_t ChunkRecords = 64;
constexpr size_t OffStatus = 119;

bool StartsEveryone(const std::string& to) { return !to.empty() && to[0] == ToEveryoneMark; }

bool FromCaller(const Context& ctx, const MessageHeader& h) {
  return UpperEquals(h.From, ctx.session.CallerToName);
}

}  // namespace

std::string_view ScanModeText(uint8_t mode) {
  switch (mode) {
    case 0: return "SKP";
    case 1: return "YOU";
    case 2: return "Y/A";
    case 3: return "ALL";
    default: return "???";
  }
}

bool ToCallerByName(const Context& ctx, const MessageHeader& h) {
  return UpperEquals(h.To, ctx.session.CallerToName);
}

bool PersonalMessage(const Context& ctx, const MessageHeader& h) {
  return ToCallerByName(ctx, h) || StartsEveryone(h.To) || FromCaller(ctx, h);
}

// The scan mode nominates a header and the tests after it can only reject; a mode outside 1 to 3
// nominates nothing.
bool SelectMessage(const Context& ctx, const Conference& conf, const MessageHeader& h) {
  bool personal = PersonalMessage(ctx, h);
  bool candidate = false;
  switch (conf.ScanMode) {
    case 1: candidate = personal; break;
    case 2: candidate = personal || UpperEquals(h.To, "ALL"); break;
    case 3: candidate = true; break;
    default: break;
  }
  if (!candidate || h.Deleted != 0) return false;

  const uint16_t user = ctx.hostUser.UserNumber;
  const bool netmail = (conf.Flags & FlagNetmail) != 0;
  if (h.Net == 0 && static_cast<uint16_t>(h.Node) == user) return false;
  if (netmail && static_cast<uint16_t>(h.Replies[2]) == user) return false;
  // The caller's own mail counts as personal, so even modes 1 and 2 would take it without this
  // test.
  if (FromCaller(ctx, h) && !ctx.control.SendOwnReplies) return false;

  if ((h.Privacy & 0x01) != 0 && !ctx.board.IsSysop) {
    bool netStatusSees = IsNetStatusConference(ctx, conf) && ctx.session.Opt.NetStatusPrivate;
    // Net status opens private mail that is not personal, but private netmail with a nonzero Net
    // stays closed even to its addressee.
    if ((!personal && !netStatusSees) || (netmail && h.Net != 0)) return false;
  }
  return true;
}

bool ScanAbortKey(Context& ctx) {
  char key;
  if (!KeyAvailable(ctx, key)) return false;
  switch (key) {
    case '\x03': case '\x0B': case '\x18': case '\x1B': case ' ': return true;
    default: return false;
  }
}

HeaderScan::HeaderScan(Context& ctx, const Conference& conf) : ctx_(ctx) {
  OpenDataOrFail(ctx, base_, MessageHeaderSize, conf.Directory, KindMessageCtl, OpenExisting);
  uint8_t record[MessageHeaderSize];
  IoErrorFatal(ctx, base_.ReadRecord(0, record), base_.Path);
  low_ = static_cast<uint16_t>(StoredNumber(record));
  count_ = base_.RecordCount();
}

HeaderScan::~HeaderScan() { Close(); }

void HeaderScan::Close() {
  if (base_.IsOpen()) CloseData(ctx_, base_);
}

void HeaderScan::Start(uint16_t lastRead) {
  // Message n lies in record n - low_, from record 1 on: with low_ 100, a lastRead of 150 starts
  // at record 51, which is message 151, and one below 100 starts at record 1.
  next_ = lastRead < low_ ? 1u : uint32_t{lastRead} - low_ + 1;
  // An empty chunk makes the following Next read afresh from the new position.
  chunkRecords_ = 0;
}

uint16_t HeaderScan::Last() const {
  return static_cast<uint16_t>(low_ + (count_ == 0 ? 0 : count_ - 1));
}

bool HeaderScan::Fill() {
  // Another node may have appended since the file was opened.
  if (next_ >= count_) count_ = base_.RecordCount();
  if (next_ >= count_) return false;
  uint32_t records = std::min(ChunkRecords, count_ - next_);
  chunk_.resize(size_t{records} * MessageHeaderSize);
  size_t got = 0;
  IoErrorFatal(ctx_, base_.ReadAt(uint64_t{next_} * MessageHeaderSize, chunk_.data(), chunk_.size(), &got),
               base_.Path);
  chunkFirst_ = next_;
  // After a short read only whole records count; without a single one the scan ends.
  chunkRecords_ = static_cast<uint32_t>(got / MessageHeaderSize);
  return chunkRecords_ > 0;
}

bool HeaderScan::Next(MessageHeader& header) {
  if (next_ >= chunkFirst_ + chunkRecords_ || next_ < chunkFirst_) {
    if (!Fill()) return false;
  }
  const auto* record =
      reinterpret_cast<const uint8_t*>(chunk_.data()) + size_t{next_ - chunkFirst_} * MessageHeaderSize;
  DecodeMessageHeader(record, header);
  number_ = static_cast<uint16_t>(low_ + next_);
  ++next_;
  return true;
}

void HeaderScan::RewriteStatus(uint8_t status) {
  // Next has already moved next_ on, so its header lies one back; a successful Next must come
  // first.
  uint64_t at = uint64_t{next_ - 1} * MessageHeaderSize + OffStatus;
  IoErrorFatal(ctx_, base_.WriteAt(at, &status, 1), base_.Path);
}

}  // namespace kavel
