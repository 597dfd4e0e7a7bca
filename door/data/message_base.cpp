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

constexpr uint16_t MessagesPerTextFile = 10;

// While others are posting, the post at this place in its text file makes
// the text file three files on: with eight nodes at it, the look-up of a
// new name in every case and the making of the file take as long as ten
// to thirty posts, far more at times, and a file the posts reach before
// it is there is made under the lock, where every node waits for it. One
// file a round: each further one looked at costs the posting node as much
// as it saves.
constexpr unsigned MakeAheadAt = 1;
constexpr uint16_t MakeAhead = 3 * MessagesPerTextFile;

// Where message `number` lies among the ten of its text file, 0 to 9.
unsigned PlaceInFile(uint16_t number) { return (number + 9u) % MessagesPerTextFile; }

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

void LockForUpdate(Context& ctx, DataFile& file, const std::function<void()>& meanwhile) {
  if (file.Locked) return;
  dos::Result e = LockFile(ctx, file.Handle, true, meanwhile);
  if (e.Failed()) FileErrorFatal(ctx, e, file.Path, e == dos::LockViolation ? 0 : errno, true);
  file.Locked = ctx.session.ShareLoaded;  // without sharing no lock was taken
}

namespace {

// Opens MESSAGE.CTL in `mode`, making the base when it is missing, and sets
// the entry's range from it.
void OpenBase(Context& ctx, Conference& conf, DataFile& base, DataMode mode) {
  dos::Result r = OpenData(ctx, base, MessageHeaderSize, conf.Directory, KindMessageCtl, mode);
  if (r == dos::FileNotFound) {
    CreateBase(ctx, conf);
    r = OpenData(ctx, base, MessageHeaderSize, conf.Directory, KindMessageCtl, mode);
  }
  if (r.Failed()) IoErrorFatal(ctx, r, DataFilePath(ctx, conf.Directory, KindMessageCtl));
  uint8_t record[MessageHeaderSize];
  IoErrorFatal(ctx, base.ReadRecord(0, record), base.Path);
  conf.Low = static_cast<uint16_t>(StoredNumber(record));
  conf.High = static_cast<uint16_t>(conf.Low + base.RecordCount() - 1);
}

}  // namespace

void OpenConferenceBase(Context& ctx, Conference& conf) {
  DataFile base;
  DataFileCloser closer(ctx, base);
  OpenBase(ctx, conf, base, OpenExisting);
}

void OpenBaseToPost(Context& ctx, Conference& conf, DataFile& base) {
  OpenBase(ctx, conf, base, OpenToLock);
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
  return AppendMessage(ctx, conf, base, header, lines, reference, linked, posted);
}

uint16_t AppendMessage(Context& ctx, Conference& conf, DataFile& base, MessageHeader& header,
                       const std::vector<std::string>& lines, uint16_t reference, bool* linked,
                       uint16_t* posted, BasePosting* posting) {
  DataFileCloser baseCloser(ctx, base);
  // The text file the new message most likely goes to (the base's size
  // now) is looked up and opened before MESSAGE.CTL is locked, so that the
  // other nodes do not wait for the look-up; it is locked only under
  // MESSAGE.CTL's lock, which every post takes first. The file is made
  // when it is missing: the next post into the base, this one or another
  // node's, needs it.
  TextFile text;
  TextFileCloser textCloser(ctx, text);
  const auto expected = static_cast<uint16_t>(conf.Low + base.RecordCount());
  TextLocation opened = LocateText(expected);
  (void)OpenTextToAppendLater(ctx, text, TextPath(conf, opened));  // else under the lock
  // From reading the size to the end of the header append no other node
  // may append, or two messages would get the same number. While a post
  // waits, the posts ahead of it move the number on, into the next text
  // file too: the waiter keeps open the one the base's size points at,
  // once it is there (else it is opened, or made, under the lock). Others
  // are posting when the base grew since this post opened it, or when the
  // lock is not free.
  bool othersPosting = expected != conf.High + 1;
  uint16_t looked = expected;
  LockForUpdate(ctx, base, [&] {
    othersPosting = true;
    const auto next = static_cast<uint16_t>(conf.Low + base.RecordCount());
    if (next == looked) return;
    looked = next;
    const TextLocation now = LocateText(next);
    TextFile there;
    if (now.FileNumber == opened.FileNumber || !OpenTextToAppendIfThere(ctx, there, TextPath(conf, now))) return;
    text = std::move(there);
    opened = now;
  });
  uint8_t record[MessageHeaderSize];
  IoErrorFatal(ctx, base.ReadRecord(0, record), base.Path);
  const uint16_t low = static_cast<uint16_t>(StoredNumber(record));
  // Whole records only: a torn record left at the end is overwritten, so
  // the new header stays on a record boundary.
  const uint32_t count = base.RecordCount();
  const uint16_t number = static_cast<uint16_t>(low + count);
  const TextLocation loc = LocateText(number);
  // Opened under the lock, rather than the lock let go and queued for
  // again behind the other nodes.
  if (!text.IsOpen() || loc.FileNumber != opened.FileNumber)
    IoErrorFatal(ctx, OpenTextToAppendLater(ctx, text, TextPath(conf, loc)),
                 TextPath(conf, loc));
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
  // The locks are let go before the closes, which take longer: the text
  // file's first, which the next post locks right after MESSAGE.CTL.
  (void)LockFile(ctx, text.Handle, false);  // an unlock cannot fail
  (void)LockFile(ctx, base.Handle, false);
  text.Locked = base.Locked = false;
  CloseText(ctx, text);
  CloseData(ctx, base);
  // While others are posting, the text files ahead are made early, by a
  // post outside the lock: the posts that reach them find them while they
  // wait, instead of all looking a new name up and making the file at the
  // same moment, or one doing that under the lock (which stops every node
  // for as long as the making takes). A post that happened to find the
  // lock free still makes them when the upload saw others before: else a
  // tenth of the files would be made under the lock.
  if (posting) othersPosting = posting->OthersSeen = posting->OthersSeen || othersPosting;
  if (othersPosting && PlaceInFile(number) == MakeAheadAt && number <= UINT16_MAX - MakeAhead) {
    TextFile file;
    // else made by the post that needs it
    (void)OpenTextToAppendLater(ctx, file, TextPath(conf, LocateText(static_cast<uint16_t>(number + MakeAhead))));
    CloseText(ctx, file);
  }

  conf.Low = low;
  conf.High = number;
  return number;
}

}  // namespace kavel
