// The front end's record of failed logons (KVCALL.BAN in the board's data
// directory), so that a lock-out survives a restart and holds across the
// connections of several front ends: one line per name or address, "N "
// or "A " and the key, a tab, and the times (seconds since 1970) of its
// recent failures, oldest first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kavel {

inline constexpr const char* FailureFileName = "KVCALL.BAN";

enum class FailureKey : char { Name = 'N', Address = 'A' };

struct FailureLine {
  FailureKey Kind = FailureKey::Name;
  std::string Key;
  std::vector<int64_t> Times;
};

class LogonFailures {
 public:
  // Lines that do not read as failures are dropped.
  static LogonFailures Parse(std::string_view text);
  std::string Text() const;

  // Failures of `key` at or after `since`.
  uint32_t CountSince(FailureKey kind, std::string_view key, int64_t since) const;
  // Records one failure at `now`; times before `since` are dropped, and no
  // key keeps more than `keep` times.
  void Add(FailureKey kind, std::string_view key, int64_t now, int64_t since, uint32_t keep);
  void Clear(FailureKey kind, std::string_view key);
  // Drops every time before `since`, and the keys left with none.
  void Prune(int64_t since);

 private:
  FailureLine* Find(FailureKey kind, std::string_view key);
  const FailureLine* Find(FailureKey kind, std::string_view key) const;
  std::vector<FailureLine> lines_;
};

}  // namespace kavel
