/*
 * Runs the text commands that replies carry, each for one conference: joining or leaving it,
 * moving its last-read pointer, or tagging a file for download. Both entry points, for a single
 * command and for a whole text, meet in OneCommand, which makes the text upper case and picks the
 * handler. A pointer change is made in memory, written to the host, and undone if that write
 * fails. A file request looks the name up in the host's files database before the tag list is
 * touched.
 */
#include "door/upload/control_messages.h"

#include <cstring>
#include <vector>

#include "door/core/context.h"
#include "door/core/door_output.h"
#include "door/data/conference_table.h"
#include "door/data/file_access.h"
#include "door/data/host_users.h"
#include "door/data/joins.h"
#include "door/data/message_base.h"
#include "door/data/pointer_index.h"
#include "door/records/text_helpers.h"
#include "door/terminal/activity_log.h"
#include "door/terminal/conference_welcome.h"
#include "door/terminal/output.h"
#include "door/upload/reply_source.h"

namespace kavel {

namespace {

// Applies to the path written and to the path compared alike, so that a cut path is still
// recognised as already tagged.
constexpr size_t LongestPath = 79;

void OneCommand(Context& ctx, Conference& conference, std::string_view given) {
  const std::string command = UpperText(TrimRight(given));
  if (command.empty()) return;
  if (command == "DROP") {
    UnjoinConference(ctx, conference);
  } else if (command == "ADD") {
    if (JoinConference(ctx, conference) && ctx.session.Opt.JoinWelcome)
      ShowConferenceWelcome(ctx, conference, WelcomeForm::Plain);
  } else if (command.starts_with("RESET")) {
    // Only the first five letters are tested, so "RESET 50" and "RESET50" both pass "50" on, while
    // a bare "RESET" passes an empty argument.
    ResetCommand(ctx, conference, TrimLeft(std::string_view(command).substr(5)));
  } else if (command.starts_with("DL:")) {
    // The name goes on in upper case, which matters because the database lookup compares it
    // exactly.
    FileRequest(ctx, command);
  } else {
    const std::string word = command.substr(0, command.find(' '));
    const ColourTable& c = ctx.session.Colours;
    SendText(ctx, c.ColourText + "Controltype " + c.ColourValue + word + c.ColourText + " ignored" +
                      "\r\n");
    WriteLog(ctx, "Invalid Controltype [" + word + "]");
  }
}

// The file's full path as the tag list holds it.
std::string DatabasePath(const DatabaseRecord& record) {
  std::string path = record.Directory + record.Name;
  if (path.size() > LongestPath) path.resize(LongestPath);
  return path;
}

// Compares what follows the last blank of each line. A list that cannot be read counts as not
// holding the path, so the request goes on to append or create it.
bool AlreadyTagged(Context& ctx, const std::string& listPath, const std::string& path) {
  std::vector<std::string> lines;
  if (!ReadTextLines(ctx, listPath, lines)) return false;
  for (const std::string& line : lines) {
    const size_t space = line.rfind(' ');
    if ((space == std::string::npos ? line : line.substr(space + 1)) == path) return true;
  }
  return false;
}

// The tag list line: "size 0 b110 b111 path" for the newer database,
// "size path" for the older one.
std::string TagLine(const Context& ctx, const DatabaseRecord& record) {
  const std::string size = std::to_string(record.Size);
  if (ctx.session.HostFileDatabase)
    return ZeroPad(size, 10) + " 0 " + std::to_string(record.Byte110) + " " +
           std::to_string(record.Byte111) + " " + DatabasePath(record);
  return ZeroPad(size, 8) + " " + DatabasePath(record);
}

}  // namespace

bool ReadSignedNumber(std::string_view text, int32_t& value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
    // Tested at each digit so that a long run of digits cannot overflow v. The limit is one above
    // INT32_MAX to let -2147483648 through; +2147483648 passes here too and is refused after the
    // sign is applied.
    if (v > static_cast<int64_t>(INT32_MAX) + 1) return false;
  }
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return false;
  value = static_cast<int32_t>(v);
  return true;
}

void ControlCommand(Context& ctx, Conference& conference, std::string_view command) {
  OneCommand(ctx, conference, command);
}

void ControlLines(Context& ctx, ReplyText& text, Conference& conference) {
  bool atEnd = false;
  while (!atEnd) {
    const std::string line = text.NextLine(atEnd);
    OneCommand(ctx, conference, line);
  }
}

void ResetCommand(Context& ctx, Conference& conference, std::string_view argument) {
  const ColourTable& c = ctx.session.Colours;
  if (conference.State != Joined) {
    RedLine(ctx, std::string(conference.State == JoinPending
                               ? "SORRY: The Sysop must approve your access to conference "
                               : "SORRY: You are not joined to conference ") +
                   ConferenceTitle(conference));
    return;
  }
  const std::string text = argument.empty() ? std::string("0") : std::string(argument);
  int32_t n = 0;
  if (!ReadSignedNumber(text, n) || n < INT16_MIN || n > INT16_MAX) {
    RedLine(ctx, "SORRY: RESET " + std::string(argument) + " is invalid");
    return;
  }
  int32_t p = n;
  if (n < 0) {
    // With LastRead 100 and Low 20, RESET -30 finds room for 80 and gives 70, while RESET -90
    // stops at 20. Comparing the room first keeps the result from going below Low.
    const int32_t room = static_cast<int32_t>(conference.LastRead) - conference.Low;
    p = room < -n ? conference.Low : conference.LastRead + n;
  }
  if (p > conference.High) {
    RedLine(ctx, "SORRY: " + NumberText(p) + " is above the last message in conference " +
                   ConferenceTitle(conference));
    return;
  }
  // Both values are kept because they are overwritten before the host write, which can still fail.
  const uint16_t lastRead = conference.LastRead, newLastRead = conference.NewLastRead;
  conference.NewLastRead = static_cast<uint16_t>(p);
  ClampPointer(conference);
  conference.LastRead = conference.NewLastRead;
  if (!WriteHostPointer(ctx, conference)) {
    // The host no longer keeps a pointer of the caller's here: nothing was reset.
    conference.LastRead = lastRead;
    conference.NewLastRead = newLastRead;
    RedLine(ctx, PointerNotWritten(ctx, conference));
    return;
  }
  SendText(ctx, c.ColourText + "Reset conference " + c.ColourValue + ConferenceTitle(conference) +
                    c.ColourText + " to " + c.ColourValue + NumberText(conference.LastRead) +
                    "\r\n");
}

void FileRequest(Context& ctx, std::string_view command) {
  const Session& s = ctx.session;
  const ColourTable& c = s.Colours;
  if (!s.Opt.TaggedFiles) {
    SendText(ctx, c.ColourBold + c.ColourRed +
                      "SORRY: The Sysop has not authorised BBS file downloads" + c.ColourReset +
                      "\r\n");
    return;
  }
  // "DL: NAME" as well as "DL:NAME": no file name begins with a blank.
  const std::string name = TrimLeft(command.size() > 3 ? command.substr(3) : std::string_view());
  // The answer starts as "not found" and is changed below. A missing database therefore gives two
  // messages, its own and this one.
  std::string before = "File [", after = "] not found in database";

  DatabaseRecord record;
  if (FindFileInDatabase(ctx, name, true, record)) {
    const std::string listPath = s.HostDir + "\\GT_TAG.LST";
    if (AlreadyTagged(ctx, listPath, DatabasePath(record))) {
      after = "] already on tagged file list";
    } else {
      TextFile list;
      if (OpenText(ctx, list, listPath, TextAppend).Failed() &&
          OpenText(ctx, list, listPath, TextCreate).Failed())
        return;
      const dos::Result e = list.WriteLine(TagLine(ctx, record));
      // Flushed only after a good write, and closed before the result is looked at, so a failure
      // neither leaves the list open nor claims the file was added.
      const dos::Result f = e.Ok() ? list.Flush() : e;
      CloseText(ctx, list);
      if (f.Failed()) return;
      before = "Adding file [";
      after = "] to tagged file list";
    }
  }
  SendText(ctx, c.ColourText + before + c.ColourValue + name + c.ColourText + after + "\r\n");
}

bool FindFileInDatabase(Context& ctx, std::string_view name, bool showMissing,
                        DatabaseRecord& record) {
  const Session& s = ctx.session;
  std::string base = s.Host.DataDir + "\\FILES";
  if (s.HostFileDatabase) base += "_" + std::to_string(FileAreaOf(name));

  DataFile ctl;
  if (OpenData(ctx, ctl, FileRecordSize, base + ".CTL", KindPath, OpenExisting).Failed()) {
    if (showMissing) {
      const ColourTable& c = s.Colours;
      SendText(ctx, c.ColourBold + c.ColourRed + "Files database not found" + c.ColourReset +
                        "\r\n");
    }
    return false;
  }
  DataFileCloser ctlCloser(ctx, ctl);
  DataFile idx;
  if (OpenData(ctx, idx, IndexRecordSize, base + ".IDX", KindPath, OpenExisting).Failed())
    return false;
  DataFileCloser idxCloser(ctx, idx);

  DatabaseRecord candidate;
  // The index is keyed by a hash, which different names can share, so a hit is confirmed by
  // reading the record and comparing the whole name. Number 0 or a failed read rejects the hit.
  const IndexHit hit = LookupIndex(ctx, idx, NameHash(name), [&](uint16_t number) {
    uint8_t raw[FileRecordSize];
    if (number == 0 || ctl.ReadRecord(number, raw).Failed()) return false;
    DecodeDatabaseRecord(raw, candidate);
    return candidate.Name == name;
  });
  // Entries that were tried and rejected may also have written to candidate, so the caller's
  // record is set only after a confirmed hit.
  if (hit.Result != ProbeResult::Found) return false;
  record = candidate;
  return true;
}

uint8_t FileAreaOf(std::string_view name) {
  const std::string_view stem = name.substr(0, name.find('.'));
  uint32_t reg = 0xFFFFFFFFu;
  // Shifts the byte in at the top of the register, lowest bit first, where table-driven CRC-32
  // code XORs it into the low end. With the all-ones start the two give different registers, so a
  // library CRC cannot stand in for this.
  auto feed = [&reg](uint8_t byte) {
    for (int bit = 0; bit < 8; ++bit) {
      const bool carry = (reg & 1u) != 0;
      reg = (reg >> 1) | (static_cast<uint32_t>((byte >> bit) & 1u) << 31);
      if (carry) reg ^= 0xEDB88320u;
    }
  };
  for (char ch : stem) feed(static_cast<uint8_t>(ch));
  // A bit entering at the top reaches the low end only after a full register of shifts; the four
  // zero bytes push the last bits of the name through the polynomial.
  for (int i = 0; i < 4; ++i) feed(0);
  return static_cast<uint8_t>(((reg >> 16) ^ (reg & 0xFFFFu)) % 5);
}

}  // namespace kavel
