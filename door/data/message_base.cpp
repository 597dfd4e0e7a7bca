#include "door/data/message_base.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include "door/core/context.h"
#include "door/core/door_output.h"
#include "door/core/fatal_error.h"
#include "door/data/conference_table.h"
#include "door/data/message_text.h"
#include "platform/dos.h"

namespace kavel {

namespace {

// How often a post lets go of MESSAGE.CTL's lock to open the text file
// that others' posts moved its number into, before it opens it under the
// lock.
constexpr int LookUpRounds = 3;

std::tm Now() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

// Record 0 of a new base: a control record addressed "SYS CTL", number 0.
void CreateBase(Context& ctx, const Conference& conf) {
  (void)dos::MakeDir(conf.Directory + "\\GTMSGS");  // may exist already
  DataFile base;
  // Open-or-create under the lock: a node that lost the race to create the
  // base finds it written and keeps it instead of replacing it.
  OpenDataOrFail(ctx, base, MessageHeaderSize, conf.Directory, KindMessageCtl, OpenOrCreate);
  DataFileCloser closer(ctx, base);
  if (base.Size() != 0) return;
  LogLine(ctx, "Creating [" + base.Path + "]");
  MessageHeader control;
  control.To = "SYS CTL";
  std::tm now = Now();
  control.Date = HostDateText(now);
  control.Time = HostTimeText(now);
  control.DayOfWeek = DayOfWeek(control.Date);
  uint8_t record[MessageHeaderSize] = {};
  EncodeMessageHeader(control, record);
  IoErrorFatal(ctx, base.WriteRecord(0, record), base.Path);
}

// Puts `number` into the first empty reply slot of message `reference`.
bool LinkReply(Context& ctx, DataFile& base, uint16_t low, uint16_t reference, uint16_t number) {
  if (reference <= low) return false;
  uint32_t index = reference - low;
  if (index >= base.RecordCount()) return false;
  uint8_t record[MessageHeaderSize];
  IoErrorFatal(ctx, base.ReadRecord(index, record), base.Path);
  if (!LinkReplyInPlace(record, static_cast<int16_t>(number))) return false;
  IoErrorFatal(ctx, base.WriteRecord(index, record), base.Path);
  return true;
}

// The path of a text file below the conference directory.
std::string TextPath(const Conference& conf, const TextLocation& loc) { return conf.Directory + "\\" + loc.File; }

// Appends marker and lines of message `number` to its text file, open and
// locked, after cutting off the texts a post cut short left there without
// a header. The caller holds MESSAGE.CTL's lock, so no other post is under
// way.
void WriteText(Context& ctx, TextFile& text, uint16_t number, const TextLocation& loc,
               const std::vector<std::string>& lines) {
  TextTail tail;
  IoErrorFatal(ctx, FindTextsWithoutHeader(text, number, tail), text.Path);
  if (tail.Cut < tail.Size) {
    IoErrorFatal(ctx, text.Truncate(tail.Cut), text.Path);
    if (tail.WithoutHeader) LogLine(ctx, "Removed the text of a post cut short from [" + text.Path + "]");
  }
  // Marker and text in one write, flushed before the header is written.
  std::string all = tail.InLine ? "\r\n" : "";
  all.append(loc.Marker).append("\r\n");
  for (const std::string& line : lines) all.append(line).append("\r\n");
  IoErrorFatal(ctx, text.Write(all), text.Path);
  IoErrorFatal(ctx, text.Flush(), text.Path);
}

}  // namespace

DataFileCloser::~DataFileCloser() {
  if (file_.IsOpen()) CloseData(ctx_, file_);
}

TextFileCloser::~TextFileCloser() {
  if (file_.IsOpen()) CloseText(ctx_, file_);
}

void LockForUpdate(Context& ctx, DataFile& file) {
  if (file.Locked) return;
  dos::Result e = LockFile(ctx, file.Handle, true);
  if (e.Failed()) FileErrorFatal(ctx, e, file.Path, e == dos::LockViolation ? 0 : errno, true);
  file.Locked = ctx.session.ShareLoaded;  // without sharing no lock was taken
}

void OpenConferenceBase(Context& ctx, Conference& conf) {
  DataFile base;
  dos::Result r = OpenData(ctx, base, MessageHeaderSize, conf.Directory, KindMessageCtl,
                        OpenExisting);
  if (r == dos::FileNotFound) {
    CreateBase(ctx, conf);
    r = OpenData(ctx, base, MessageHeaderSize, conf.Directory, KindMessageCtl, OpenExisting);
  }
  if (r.Failed()) IoErrorFatal(ctx, r, DataFilePath(ctx, conf.Directory, KindMessageCtl));
  DataFileCloser closer(ctx, base);
  uint8_t record[MessageHeaderSize];
  IoErrorFatal(ctx, base.ReadRecord(0, record), base.Path);
  conf.Low = static_cast<uint16_t>(StoredNumber(record));
  conf.High = static_cast<uint16_t>(conf.Low + base.RecordCount() - 1);
}

void ReadHeaderFrom(Context& ctx, const DataFile& base, uint16_t low, uint16_t number,
                    MessageHeader& header) {
  if (number < low) IoErrorFatal(ctx, dos::SeekError, base.Path);
  uint8_t record[MessageHeaderSize];
  IoErrorFatal(ctx, base.ReadRecord(number - low, record), base.Path);
  DecodeMessageHeader(record, header);
}

void ReadHeader(Context& ctx, const Conference& conf, uint16_t number, MessageHeader& header) {
  DataFile base;
  OpenDataOrFail(ctx, base, MessageHeaderSize, conf.Directory, KindMessageCtl, OpenExisting);
  DataFileCloser closer(ctx, base);
  uint8_t record[MessageHeaderSize];
  IoErrorFatal(ctx, base.ReadRecord(0, record), base.Path);
  ReadHeaderFrom(ctx, base, static_cast<uint16_t>(StoredNumber(record)), number, header);
}

uint16_t AppendMessage(Context& ctx, Conference& conf, MessageHeader& header,
                       const std::vector<std::string>& lines, uint16_t reference, bool* linked,
                       uint16_t* posted) {
  DataFile base;
  OpenDataOrFail(ctx, base, MessageHeaderSize, conf.Directory, KindMessageCtl, OpenToLock);
  DataFileCloser baseCloser(ctx, base);
  // The text file the new message most likely goes to (the base's size
  // now) is looked up and opened before MESSAGE.CTL is locked, so that the
  // other nodes do not wait for the look-up; it is locked only under
  // MESSAGE.CTL's lock, which every post takes first. The file is made
  // when it is missing: the next post into the base, this one or another
  // node's, needs it.
  TextFile text;
  TextFileCloser textCloser(ctx, text);
  TextLocation opened = LocateText(static_cast<uint16_t>(conf.Low + base.RecordCount()));
  (void)OpenTextToAppendLater(ctx, text, TextPath(conf, opened));  // else again below
  uint8_t record[MessageHeaderSize];
  uint16_t low, number;
  uint32_t count;
  TextLocation loc;
  for (int round = 1;; ++round) {
    // From reading the size to the end of the header append no other node
    // may append, or two messages would get the same number.
    LockForUpdate(ctx, base);
    IoErrorFatal(ctx, base.ReadRecord(0, record), base.Path);
    low = static_cast<uint16_t>(StoredNumber(record));
    // Whole records only: a torn record left at the end is overwritten, so
    // the new header stays on a record boundary.
    count = base.RecordCount();
    number = static_cast<uint16_t>(low + count);
    loc = LocateText(number);
    if (text.IsOpen() && loc.FileNumber == opened.FileNumber) break;
    // Others posted meanwhile, into the next file: that one is looked up
    // (and made) with the lock let go, unless it came to that twice.
    if (round == LookUpRounds) {
      IoErrorFatal(ctx, OpenTextToAppendLater(ctx, text, TextPath(conf, loc)),
                   TextPath(conf, loc));
      break;
    }
    (void)LockFile(ctx, base.Handle, false);  // taken again at once
    base.Locked = false;
    opened = loc;
    (void)OpenTextToAppendLater(ctx, text, TextPath(conf, opened));  // else again
  }
  LockTextForAppend(ctx, text);
  // The text goes in before the header that points at it: a run killed
  // between the two leaves a text without a header, which the next post
  // into the file cuts off, never a header without its text.
  WriteText(ctx, text, number, loc, lines);

  header.Number = static_cast<int16_t>(number);
  EncodeMessageHeader(header, record);
  IoErrorFatal(ctx, base.WriteRecord(count, record), base.Path);
  if (posted) ++*posted;
  // The reply link is a read-modify-write of another record: under the same
  // lock, two replies to one message keep both links.
  bool didLink = reference != 0 && LinkReply(ctx, base, low, reference, number);
  if (linked) *linked = didLink;
  CloseData(ctx, base);
  CloseText(ctx, text);

  conf.Low = low;
  conf.High = number;
  return number;
}

}  // namespace kavel
