#include "door/terminal/activity_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "door/core/context.h"
#include "door/records/text_helpers.h"
#include "door/terminal/clock.h"
#include "door/terminal/screen_filter.h"
#include "platform/dos.h"

namespace kavel {

namespace {

constexpr size_t MaxLogName = 79;

// Each line goes out in one write on a descriptor opened for appending,
// so the host and other nodes appending to the same file interleave whole
// lines. No lock is held across the run: the host's GT.LOG must stay
// writable for the host while the door runs.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

void ShowLogFailure(Context& ctx) {
  ScreenFilter(ctx, "Unable to log error message to disk\r\n");  // local screen only
}

// Opens the log for appending; a log that does not exist yet is created
// with its "LOG STARTED" header. False when neither works.
bool OpenLog(Context& ctx) {
  auto& t = ctx.terminal;
  // A name past DOS's 79 characters is not cut: the cut would name another
  // file (the log directory itself, or one beside it).
  const std::string name = LogFileName(ctx);
  std::string native;
  if (name.size() > MaxLogName || dos::ToNative(name, native).Failed()) return false;
  int fd = ::open(native.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) {
    fd = ::open(native.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::string header = "\r\nLOG STARTED: ";
    if (ctx.session.Opt.HostLogFormat)
      header += t.ClockDate.substr(0, 6) + t.ClockDate.substr(8, 2) + "\r\n\r\n";
    else
      header += FormatDate(ctx, PackDateTime(t.Clock), false) + "\r\n";
    if (!WriteAll(fd, header)) {
      ::close(fd);
      return false;
    }
  }
  t.LogHandle = fd;
  return true;
}

}  // namespace

std::string LogFileName(const Context& ctx) {
  std::string name = ctx.session.Host.LogDir;
  if (!name.empty() && name.back() != '\\' && name.back() != '/') name += '\\';
  if (ctx.session.Opt.HostLogFormat) {
    name += "GT";
  } else {
    name += "KAVEL";
    if (ctx.session.Host.NodeNumber != 0) name += NumberText(ctx.session.Host.NodeNumber);
  }
  name += ".LOG";
  return name;
}

bool LogIsOpen(const Context& ctx) { return ctx.terminal.LogHandle >= 0; }

void WriteLog(Context& ctx, std::string_view message) {
  if (!ctx.session.Opt.LogEnabled) return;
  auto& t = ctx.terminal;
  if (t.ClockDate.empty()) SetClockFields(ctx);
  bool hostFormat = ctx.session.Opt.HostLogFormat;
  if (t.LogHandle < 0) {
    bool first = t.LogFirstLine;
    t.LogFirstLine = false;
    if (!OpenLog(ctx)) {
      ShowLogFailure(ctx);
      return;
    }
    // Each run of the door starts with a blank line in its own log.
    if (first && !hostFormat && !WriteAll(t.LogHandle, "\r\n")) {
      ShowLogFailure(ctx);
      return;
    }
  }

  std::string prefix;
  if (hostFormat) {
    prefix = HostLogStamp(t.Clock) + "  " + " ; ";
  } else {
    uint32_t now = PackDateTime(t.Clock);
    prefix = FormatDate(ctx, now, false).substr(0, 5) + " " + FormatTime(ctx, now, false) + "  ";
  }
  if (!WriteAll(t.LogHandle, prefix + std::string(message) + "\r\n")) ShowLogFailure(ctx);
}

void CloseLog(Context& ctx) {
  if (ctx.terminal.LogHandle >= 0) ::close(ctx.terminal.LogHandle);
  ctx.terminal.LogHandle = -1;
}

uint32_t PackDateTime(const DateTime& dt) {
  uint32_t date = (static_cast<uint32_t>(dt.Year - 1980) << 9) | (static_cast<uint32_t>(dt.Month) << 5) | dt.Day;
  uint32_t time = (static_cast<uint32_t>(dt.Hour) << 11) | (static_cast<uint32_t>(dt.Minute) << 5) |
                  (dt.Second / 2u);
  return (date << 16) | time;
}

std::string HostLogStamp(const DateTime& dt) {
  const unsigned hour = dt.Hour == 0 ? 24 : dt.Hour;
  return PadLeft(NumberText(dt.Month), 2) + "-" + ZeroPad(NumberText(dt.Day), 2) + " " +
         PadLeft(NumberText(hour), 2) + ":" + ZeroPad(NumberText(dt.Minute), 2);
}

std::string FormatDate(const Context& ctx, uint32_t packed, bool fullYear) {
  int year = static_cast<int>(packed >> 25) + 1980;
  int month = static_cast<int>((packed >> 21) & 0x0F);
  int day = static_cast<int>((packed >> 16) & 0x1F);
  int y = fullYear ? year : year % 100;
  std::string first, second, third;
  switch (ctx.session.Country.DateOrder) {
    case 0:
      first = PadLeft(NumberText(month), 2);
      second = NumberText(day);
      third = NumberText(y);
      break;
    case 2:
      first = ZeroPad(NumberText(y), 2);
      second = NumberText(month);
      third = NumberText(day);
      break;
    default:
      first = PadLeft(NumberText(day), 2);
      second = NumberText(month);
      third = NumberText(y);
      break;
  }
  char sep = ctx.session.Country.DateSep;
  return first + sep + ZeroPad(second, 2) + sep + ZeroPad(third, 2);
}

std::string FormatTime(const Context& ctx, uint32_t packed, bool withSeconds) {
  int hour = static_cast<int>((packed >> 11) & 0x1F);
  int minute = static_cast<int>((packed >> 5) & 0x3F);
  int second = static_cast<int>(packed & 0x1F) * 2;
  char sep = ctx.session.Country.TimeSep;
  std::string s = PadLeft(NumberText(hour), 2) + sep + ZeroPad(NumberText(minute), 2);
  if (withSeconds) s += sep + ZeroPad(NumberText(second), 2);
  return s;
}

}  // namespace kavel
