// Country settings from the LC_TIME locale of the environment.
#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <string>

#include "platform/dos.h"

namespace kavel::dos {
namespace {

// The locale LC_TIME takes from the environment (LC_ALL, LC_TIME, LANG).
std::string EnvironmentTimeLocale() {
  // The first variable that is set and not empty decides, even if its locale turns out not to
  // exist; an empty one counts as unset.
  for (const char* var : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = std::getenv(var);
    if (value && *value) return value;
  }
  return "C";
}

// Expands the combined conversions into their day, month and year parts.
std::string ExpandDate(std::string_view format) {
  std::string out;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      char c = format[i + 1];
      if (c == 'D') { out += "%m/%d/%y"; ++i; continue; }
      if (c == 'F') { out += "%Y-%m-%d"; ++i; continue; }
    }
    out += format[i];
  }
  return out;
}

}  // namespace

// Returns true only when day, month and year are all found along with both separators; the outputs
// stay untouched otherwise. "%d.%m.%Y" with "%H:%M:%S" gives order 1 (DMY), '.' and ':'.
bool CountryFromFormats(std::string_view dateFormat, std::string_view timeFormat,
                        int& dateOrder, char& dateSep, char& timeSep) {
  std::string date = ExpandDate(dateFormat);
  std::string order;
  char sep = 0;
  for (size_t i = 0; i + 1 < date.size(); ++i) {
    if (date[i] != '%') continue;
    // Steps over flags and modifiers, so "%-d" counts as a day just as "%d" does.
    size_t j = i + 1;
    while (j < date.size() && (date[j] == '-' || date[j] == '_' || date[j] == '0' || date[j] == 'E' || date[j] == 'O')) ++j;
    if (j >= date.size()) break;
    char c = date[j];
    char field = (c == 'd' || c == 'e') ? 'D' : (c == 'm' || c == 'b' || c == 'h' || c == 'B') ? 'M'
               : (c == 'y' || c == 'Y' || c == 'C') ? 'Y' : 0;
    // Only the first conversion of each kind counts. The separator is the character right after
    // the first or second field; a weekday such as "%a" is no field, so what follows it is
    // ignored.
    if (field && order.find(field) == std::string::npos) {
      order += field;
      if (order.size() < 3 && j + 1 < date.size() && date[j + 1] != '%' && sep == 0) sep = date[j + 1];
    }
    i = j;
  }
  int foundOrder;
  if (order == "MDY") foundOrder = 0;
  else if (order == "DMY") foundOrder = 1;
  else if (order == "YMD") foundOrder = 2;
  else return false;
  if (sep == 0) return false;

  char tsep = 0;
  std::string time(timeFormat);
  // These combined conversions contain no literal separator to read, so a colon is assumed.
  for (const char* colon : {"%T", "%R", "%r"})
    if (time.find(colon) != std::string::npos) tsep = ':';
  // Otherwise the character after the hour is taken: "%H.%M" gives '.'. An hour directly followed
  // by another conversion gives none.
  for (size_t i = 0; tsep == 0 && i + 2 < time.size(); ++i) {
    if (time[i] == '%' && (time[i + 1] == 'H' || time[i + 1] == 'I' || time[i + 1] == 'k' ||
                           time[i + 1] == 'l') && time[i + 2] != '%')
      tsep = time[i + 2];
  }
  if (tsep == 0 || tsep == ' ') return false;
  dateOrder = foundOrder;
  dateSep = sep;
  timeSep = tsep;
  return true;
}

bool CountryInfo(int& dateOrder, char& dateSep, char& timeSep) {
  std::string name = EnvironmentTimeLocale();
  // The "C" and "POSIX" locales, and names such as "C.UTF-8", count as no country setting, so the
  // caller's values stay as they were.
  if (name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0) return false;
  locale_t loc = newlocale(LC_TIME_MASK, name.c_str(), static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0)) return false;
  // Copied into strings before freelocale, since the returned pointers belong to the locale
  // object.
  std::string dateFormat = nl_langinfo_l(D_FMT, loc);
  std::string timeFormat = nl_langinfo_l(T_FMT, loc);
  freelocale(loc);
  return CountryFromFormats(dateFormat, timeFormat, dateOrder, dateSep, timeSep);
}

}  // namespace kavel::dos
