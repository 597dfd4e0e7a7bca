// Environment variables a test changes, put back as they were when the
// test ends (the door reads its configuration from the environment).
#pragma once

#include <map>
#include <optional>
#include <string>

namespace kavel::test {

class SavedEnvironment {
 public:
  SavedEnvironment() = default;
  ~SavedEnvironment();
  SavedEnvironment(const SavedEnvironment&) = delete;
  SavedEnvironment& operator=(const SavedEnvironment&) = delete;

  // Sets (or, with no value, removes) a variable, remembering its first
  // value so the destructor can restore it.
  void Set(const std::string& name, std::optional<std::string> value);

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

// The local time zone set to a TZ value (such as "EST5") for this test,
// and put back at its end.
class TimeZoneForTest {
 public:
  explicit TimeZoneForTest(const std::string& zone);
  ~TimeZoneForTest();
  TimeZoneForTest(const TimeZoneForTest&) = delete;
  TimeZoneForTest& operator=(const TimeZoneForTest&) = delete;

 private:
  std::optional<std::string> saved_;
};

}  // namespace kavel::test
