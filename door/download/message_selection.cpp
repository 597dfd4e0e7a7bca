/*
 * Walks the conference table once and either hands the wanted new messages to a packet writer or
 * only counts them. Run decides for each entry whether Scan goes through its headers. Both share
 * result_, whose Counts come back from the writer after each message and decide in Full when the
 * packet stops growing. A packet walk saves the read pointers first, so that an abort can put them
 * back.
 */
#include "door/download/message_selection.h"

#include <algorithm>
#include <vector>

#include "door/core/context.h"
#include "door/data/message_text.h"
#include "door/download/mail_scan.h"
#include "door/terminal/activity_log.h"
#include "door/terminal/output.h"
#include "platform/dos.h"

namespace kavel {

namespace {

struct Pointers {
  uint16_t LastRead, NewLastRead;
};

// One walk of the table. IntoPacket with a writer, counting without.
class Walk {
 public:
  Walk(Context& ctx, SelectionListener& listener, PacketWriter* writer, uint32_t limitK)
      : ctx_(ctx), listener_(listener), writer_(writer), limitK_(limitK) {}

  SelectionResult Run();

 private:
  bool Full();
  // False when the caller stopped the walk.
  template <bool IntoPacket>
  bool Scan(Conference& conf);
  void Restore();

  Context& ctx_;
  SelectionListener& listener_;
  PacketWriter* writer_;
  uint32_t limitK_;
  SelectionResult result_;
  // Filled by Run in table order and matched by index in Restore, so the table must keep its size
  // and order during a walk.
  std::vector<Pointers> before_;
  std::vector<std::string> lines_;  // kept from message to message
};

// Tested between messages, so the last one taken may carry KBytes past the limit. A count must not
// call it: its limit of 0 would be full at once.
bool Walk::Full() {
  const bool full = result_.Counts.KBytes >= limitK_ || result_.Counts.Messages >= ctx_.control.MaxPerPacket;
  if (full) result_.Full = true;
  return full;
}

void Walk::Restore() {
  auto& entries = ctx_.conferences.Entries;
  for (size_t i = 0; i < entries.size(); ++i) {
    entries[i].LastRead = before_[i].LastRead;
    entries[i].NewLastRead = before_[i].NewLastRead;
  }
}

template <bool IntoPacket>
bool Walk::Scan(Conference& conf) {
  listener_.ConferenceStarts(conf);
  if (conf.LastRead < conf.Low) conf.LastRead = conf.Low;
  HeaderScan scan(ctx_, conf);
  scan.Start(conf.LastRead);
  // A reference, so that Full sees the new totals as soon as the writer returns them.
  PacketCounts& counts = result_.Counts;
  if constexpr (IntoPacket) counts = writer_->BeginConference(conf);
  MessageTextReader reader;
  uint16_t lastHeader = conf.LastRead;
  uint32_t headers = 0;
  ConferenceTally tally;
  MessageHeader h;
  // The limits are tested before Next, so a message that no longer fits is not read and the
  // pointer stays in front of it.
  while ((!IntoPacket || (counts.ConferenceMessages < ctx_.control.MaxPerConference && !Full())) &&
         conf.ScanMode != 0 && scan.Next(h)) {
    if (ScanAbortKey(ctx_)) {
      CloseMessageText(ctx_, reader);
      scan.Close();
      return false;
    }
    if (SelectMessage(ctx_, conf, h)) {
      if constexpr (IntoPacket) {
        const TextState text = ReadSettledText(ctx_, reader, conf, scan.File(), scan.Number(), lines_);
        uint8_t status = h.Status;
        if (ToCallerByName(ctx_, h)) status |= StatusReceived;
        if (ctx_.board.IsSysop) status |= StatusSysopRead;
        // The header is rewritten only when a mark is new, and h is updated too so that the writer
        // gets the marked status.
        if (status != h.Status) {
          h.Status = status;
          scan.RewriteStatus(status);
        }
        if (text == TextState::Whole)
          counts = writer_->Message({h, lines_});
        else
          counts = writer_->CorruptedMessage(h, CorruptedNotice(ctx_, conf, h, reader));
      } else {
        ++tally.Taken;
        // Only mail to the caller by name is personal here; 0x15 mail is
        // counted in the total.
        if (ToCallerByName(ctx_, h)) ++tally.Personal;
      }
    }
    // Messages not selected count as passed as well, so the pointer moves beyond them.
    lastHeader = scan.Number();
    if (++headers % 5 == 0) listener_.HeadersRead();
  }
  const uint16_t last = std::max(scan.Last(), conf.High);
  CloseMessageText(ctx_, reader);
  scan.Close();
  if constexpr (IntoPacket) {
    tally.Taken = counts.ConferenceMessages;
    tally.Personal = counts.ConferencePersonal;
    writer_->EndConference();
    if (conf.ScanMode != 0) conf.NewLastRead = lastHeader;
  }
  // With 120 the last message and the scan stopped by a limit after 110, 10 remain.
  tally.Remaining = static_cast<uint16_t>(last - lastHeader);
  listener_.ConferenceEnds(conf, tally);
  return true;
}

SelectionResult Walk::Run() {
  const bool intoPacket = writer_ != nullptr;
  auto& entries = ctx_.conferences.Entries;
  uint16_t left = 0;
  if (intoPacket) {
    result_.Counts = writer_->Begin();
    uint16_t joined = 0;
    before_.reserve(entries.size());
    for (const Conference& conf : entries) {
      before_.push_back({conf.LastRead, conf.NewLastRead});
      if (conf.State == Joined) ++joined;
    }
    // One extra, so that the conference in which the packet fills is counted as left. With 5
    // joined and the second filling it, 6 - 1 - 1 gives 4: the second to the fifth.
    left = static_cast<uint16_t>(joined + 1);
  }

  for (size_t i = 0; i < entries.size(); ++i) {
    Conference& conf = entries[i];
    bool looked = conf.State == Joined;
    if (intoPacket) {
      // An entry that is not scanned, or whose scan mode is 0, thus keeps its old pointer.
      conf.NewLastRead = conf.LastRead;
      if (Full())
        looked = false;
      else if (looked)
        --left;
    }
    if (looked && conf.LastRead < conf.High && !(intoPacket ? Scan<true>(conf) : Scan<false>(conf))) {
      if (intoPacket) Restore();  // nothing of this walk may reach a later commit
      result_.End = SelectionEnd::Aborted;
      return result_;
    }
    // Unlike an abort, a stop here keeps the pointers moved so far.
    if (!listener_.EntryDone(i + 1 == entries.size())) {
      result_.End = SelectionEnd::Stopped;
      break;
    }
  }
  result_.ConferencesLeft = result_.Full ? left : 0;
  return result_;
}

}  // namespace

SelectionResult SelectIntoPacket(Context& ctx, uint32_t spaceLimitK, PacketWriter& writer,
                                 SelectionListener& listener) {
  Walk walk(ctx, listener, &writer, spaceLimitK);
  return walk.Run();
}

SelectionResult CountNewMessages(Context& ctx, SelectionListener& listener) {
  Walk walk(ctx, listener, nullptr, 0);
  return walk.Run();
}

// Scan passes the returned text to the writer in place of the message's own.
std::string CorruptedNotice(Context& ctx, const Conference& conference, const MessageHeader& header,
                            MessageTextReader& reader) {
  const TextLocation where = LocateText(static_cast<uint16_t>(header.Number));
  std::string text = "CORRUPTED [" + dos::FullPath(conference.Directory + "\\" + where.File) + "] " + where.Marker;
  CloseMessageText(ctx, reader);
  WriteLog(ctx, text);
  SendText(ctx, "\r\n" + text + "\r\n");
  return text;
}

}  // namespace kavel
