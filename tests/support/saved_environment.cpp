/*
 * Changes environment variables for a test and puts them back from destructors. An empty optional
 * stands for a variable that was not set, so such a variable is removed again, not left as an
 * empty string.
 */
#include "tests/support/saved_environment.h"

#include <cstdlib>
#include <ctime>

namespace kavel::test {

namespace {
void Put(const std::string& name, const std::optional<std::string>& value) {
  if (value)
    setenv(name.c_str(), value->c_str(), 1);
  else
    unsetenv(name.c_str());
}
}  // namespace

SavedEnvironment::~SavedEnvironment() {
  for (const auto& [name, value] : saved_) Put(name, value);
}

void SavedEnvironment::Set(const std::string& name, std::optional<std::string> value) {
  if (!saved_.contains(name)) {
    const char* old = std::getenv(name.c_str());
    // Copied into a string because setenv may invalidate the pointer from getenv.
    saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
  }
  Put(name, value);
}

TimeZoneForTest::TimeZoneForTest(const std::string& zone) {
  const char* old = std::getenv("TZ");
  if (old) saved_ = old;
  Put("TZ", zone);
  tzset();  // localtime_r need not read TZ again by itself
}

TimeZoneForTest::~TimeZoneForTest() {
  Put("TZ", saved_);
  // Makes the C library drop the test's zone as well.
  tzset();
}

}  // namespace kavel::test
