/*
 * Keeps the one-line counter from which a packet takes its digit. NextPacketDigit only works the
 * digit out and KeepPacketDigit alone records it, so a packet given up in between uses none up.
 * Both build the day with DateWord, whose fixed width the reading side relies on.
 */
#include "door/download/bluewave_name.h"

#include <chrono>
#include <vector>

#include "door/core/context.h"
#include "door/core/door_output.h"
#include "door/data/file_access.h"
#include "door/records/text_helpers.h"
#include "platform/dos.h"

namespace kavel {

namespace {

std::string DateWord(const DateTime& d) {
  return ZeroPad(NumberText(d.Year), 4) + "-" + ZeroPad(NumberText(d.Month), 2) + "-" +
         ZeroPad(NumberText(d.Day), 2);
}

}  // namespace

std::string_view WeekdayLetters(const DateTime& date) {
  using namespace std::chrono;
  // Indexed by c_encoding, which counts from Sunday as 0: 2027-01-04, a Monday, gives 1 and so
  // "MO".
  static constexpr std::string_view Letters[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
  const year_month_day day{year(date.Year), month(date.Month), std::chrono::day(date.Day)};
  return Letters[weekday(sys_days(day)).c_encoding()];
}

std::string PacketCounterPath(const Context& ctx) {
  return ChangeExtension(DataFilePath(ctx, "", KindUserSettings), ".BWN");
}

uint8_t NextPacketDigit(Context& ctx, const DateTime& date) {
  const std::string path = PacketCounterPath(ctx);
  if (!dos::FileExists(path)) return 0;
  std::vector<std::string> lines;
  if (!ReadTextLines(ctx, path, lines) || lines.empty()) return 0;
  const std::string& line = lines.front();
  const std::string day = DateWord(date);
  // "YYYY-MM-DD n": another day, or anything else, starts the day afresh.
  if (line.size() != day.size() + 2 || line.compare(0, day.size(), day) != 0 || line[day.size()] != ' ')
    return 0;
  const char last = line.back();
  // A stored 8 still leads to 9; a stored 9 is turned away here like a stray character, which
  // takes the count back to 0.
  if (last < '0' || last > '8') return 0;
  return static_cast<uint8_t>(last - '0' + 1);
}

void KeepPacketDigit(Context& ctx, const DateTime& date, uint8_t digit) {
  const std::string path = PacketCounterPath(ctx);
  TextFile file;
  dos::Result e = OpenText(ctx, file, path, TextCreate);
  if (e.Ok()) {
    e = file.WriteLine(DateWord(date) + " " + NumberText(digit));
    // Nothing is taken from CloseText below, so a late write error has to show here to be logged.
    if (e.Ok()) e = file.Flush();
    CloseText(ctx, file);
  }
  if (e.Failed())
    LogLine(ctx, "I/O error [" + NumberText(e.Code()) + "] on file [" + path + "] -- packet number not kept");
}

}  // namespace kavel
