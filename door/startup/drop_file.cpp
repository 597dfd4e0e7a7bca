/*
 * Turns the first line of GTUSER.BBS into a LaunchCaller. The line has its blanks collapsed, loses
 * its first two characters and is split into items that are read by position, so these steps must
 * keep that order. A file that cannot be opened or holds no line is reported through UsageError.
 */
#include "door/startup/drop_file.h"

#include <cerrno>
#include <string>
#include <vector>

#include "door/core/context.h"
#include "door/data/file_access.h"
#include "door/records/text_helpers.h"
#include "door/startup/usage_error.h"
#include "platform/dos.h"

namespace kavel {

namespace {

constexpr size_t NameLength = 30;
constexpr uint32_t LocalSpeed = 115200;

// Keeps the first blank of each run, a leading one included. SplitAtBlanks would make an empty
// item of every extra blank and shift the positions after it.
std::string CollapseBlanks(std::string_view line) {
  std::string out;
  for (char c : line)
    if (c != ' ' || out.empty() || out.back() != ' ') out += c;
  return out;
}

// The items of the line, each up to the next blank; missing items are empty.
struct Items {
  std::vector<std::string> words;
  std::string operator[](size_t i) const { return i < words.size() ? words[i] : std::string(); }
};

Items SplitAtBlanks(const std::string& line) {
  Items items;
  size_t start = 0;
  while (start <= line.size()) {
    size_t blank = line.find(' ', start);
    if (blank == std::string::npos) {
      items.words.push_back(line.substr(start));
      break;
    }
    items.words.push_back(line.substr(start, blank - start));
    start = blank + 1;
  }
  return items;
}

uint16_t WordNumber(std::string_view s) { return static_cast<uint16_t>(TextNumber(s)); }

// Pads a one-digit hour so that the minutes start at index 3: "9:05" becomes "09:05", which gives
// 9 * 60 + 5 = 545. The size is tested before time[2] is read, so a missing time can be passed in.
uint16_t LogonMinute(std::string time) {
  if (time.size() < 3 || time[2] != ':') time = "0" + time;
  uint16_t hours = WordNumber(time.substr(0, 2));
  uint16_t minutes = time.size() > 3 ? WordNumber(time.substr(3, 2)) : 0;
  return static_cast<uint16_t>(hours * 60 + minutes);
}

}  // namespace

LaunchCaller ReadDropFile(Context& ctx) {
  ctx.session.HostStarted = true;
  LaunchCaller caller;
  std::string path = ctx.session.HostDir + "\\GTUSER.BBS";

  TextFile file;
  std::string line;
  if (dos::Result e = OpenText(ctx, file, path, TextRead); e.Failed()) {
    // Saved at once, before the calls that build the message can change errno.
    int err = errno;
    UsageError(ctx, UsageUnreadableFile, path, dos::ErrorFacts(path, e, err));
  }
  bool got = file.ReadLine(line);
  CloseText(ctx, file);
  if (!got) UsageError(ctx, UsageUnreadableFile, path, dos::NativeSpelling(path) + ": the file is empty");

  line = CollapseBlanks(line);
  line.erase(0, 2);
  // items[0] first name, [1] last name or ";", [2] authorities,
  // [3] connection, [4] ANSI, [6] minutes left, [7] minutes to the next
  // event, [8] log-on time.
  Items items = SplitAtBlanks(line);

  std::string name = items[0];
  // The last name is left out when missing or starting with ';'. The cut below counts the joining
  // blank.
  if (!items[1].empty() && !items[1].starts_with(';')) name += " " + items[1];
  caller.Name = name.substr(0, NameLength);

  caller.Authorities = items[2];

  std::string connection = items[3];
  if (connection == "LOCAL") {
    caller.Local = true;
    caller.PortSpeed = caller.ConnectSpeed = LocalSpeed;
  } else {
    // "19200,14400" gives port speed 19200 and connect speed 14400; a number without a comma
    // serves as both.
    size_t comma = connection.find(',');
    if (comma != std::string::npos) {
      caller.PortSpeed = static_cast<uint32_t>(TextNumber(connection.substr(0, comma)));
      caller.ConnectSpeed = static_cast<uint32_t>(TextNumber(connection.substr(comma + 1)));
    } else {
      caller.PortSpeed = caller.ConnectSpeed = static_cast<uint32_t>(TextNumber(connection));
    }
  }

  // A missing item leaves ANSI on.
  caller.HasAnsi = items[4].substr(0, 6) != "NOANSI";

  caller.TimeLimit = WordNumber(items[6]);
  // With 60 minutes left and an event in 45, the limit becomes 44.
  uint16_t untilEvent = WordNumber(items[7]);
  // With no minutes left before the event, the caller gets none; the
  // unguarded subtraction would wrap to 65535.
  if (caller.TimeLimit > untilEvent) caller.TimeLimit = untilEvent > 0 ? untilEvent - 1 : 0;

  caller.LogonMinute = LogonMinute(items[8]);
  return caller;
}

}  // namespace kavel
