/*
 * Checks how strftime-style date and time formats become a date order (0 month first, 1 day first,
 * 2 year first) and two separators. The formats are first given directly to CountryFromFormats,
 * then CountryInfo has to find them through the locale variables, which ScopedEnv changes for one
 * block at a time. A false result means that the caller's defaults stand.
 */
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/dos.h"

namespace kavel::dos {
namespace {

TEST(Country, FormatsGiveOrderAndSeparators) {
  struct Case {
    const char* date;
    const char* time;
    int order;
    char dateSep, timeSep;
  };
  const Case cases[] = {
      {"%m/%d/%Y", "%r", 0, '/', ':'},        // en_US
      {"%d.%m.%Y", "%T", 1, '.', ':'},        // de_DE
      {"%d-%m-%y", "%H:%M:%S", 1, '-', ':'},  // nl_NL
      {"%Y-%m-%d", "%H:%M:%S", 2, '-', ':'},  // sv_SE
      {"%d.%m.%Y", "%H.%M.%S", 1, '.', '.'},  // fi_FI
      {"%D", "%R", 0, '/', ':'},
      {"%F", "%k:%M", 2, '-', ':'},
      {"%e/%m/%Y", "%I:%M %p", 1, '/', ':'},
  };
  for (const Case& c : cases) {
    // No case expects these start values, so an output that was never written shows up as a
    // mismatch.
    int order = -1;
    char dateSep = 0, timeSep = 0;
    ASSERT_TRUE(CountryFromFormats(c.date, c.time, order, dateSep, timeSep)) << c.date;
    EXPECT_EQ(order, c.order) << c.date;
    EXPECT_EQ(dateSep, c.dateSep) << c.date;
    EXPECT_EQ(timeSep, c.timeSep) << c.time;
  }
}

TEST(Country, UnusableFormatsLeaveTheDefaults) {
  const std::pair<const char*, const char*> cases[] = {
      {"%a %b", "%H:%M"}, {"%d%m%Y", "%H:%M"}, {"%d.%m.%Y", "%H"}, {"", ""},
  };
  for (auto [date, time] : cases) {
    int order = 1;
    char dateSep = '-', timeSep = ':';
    EXPECT_FALSE(CountryFromFormats(date, time, order, dateSep, timeSep)) << date << " " << time;
    EXPECT_EQ(order, 1);
    EXPECT_EQ(dateSep, '-');
    EXPECT_EQ(timeSep, ':');
  }
}

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied before the change, because setenv may invalidate the pointer from
    // getenv.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object, as a literal does.
  const char* name_;
  // Empty when the variable was not set at all, which the destructor restores by unsetting it.
  std::optional<std::string> old_;
};

TEST(Country, CAndPosixLocalesCannotSupplyThem) {
  for (const char* locale : {"C", "POSIX", "C.UTF-8"}) {
    // LC_ALL overrides LC_TIME and LANG, so those two can keep whatever values they have.
    ScopedEnv all("LC_ALL", locale);
    int order = 1;
    char dateSep = '-', timeSep = ':';
    EXPECT_FALSE(CountryInfo(order, dateSep, timeSep)) << locale;
  }
  ScopedEnv noAll("LC_ALL", nullptr), noTime("LC_TIME", nullptr), noLang("LANG", nullptr);
  int order;
  char dateSep, timeSep;
  EXPECT_FALSE(CountryInfo(order, dateSep, timeSep));
}

}  // namespace
}  // namespace kavel::dos
