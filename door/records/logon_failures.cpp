/*
 * Keeps lists of failure times per name or address in memory and converts them to and from text.
 * Every list stays in ascending order: parsing sorts it and adding inserts in place, and counting
 * and expiry rely on that for their binary searches. Loading and saving the text, and choosing the
 * time window and limit, are left to the caller.
 */
#include "door/records/logon_failures.h"

#include <algorithm>
#include <charconv>

namespace kavel {

namespace {

// Keys are names and addresses the front end itself checked; a tab or a
// line end in one would break the file, so they never are kept.
bool UsableKey(std::string_view key) {
  return !key.empty() && key.find_first_of("\t\r\n") == std::string_view::npos;
}

// A time equal to since stays, matching what CountSince counts.
void DropBefore(FailureLine& line, int64_t since) {
  auto& t = line.Times;
  t.erase(t.begin(), std::lower_bound(t.begin(), t.end(), since));
}

}  // namespace

LogonFailures LogonFailures::Parse(std::string_view text) {
  LogonFailures failures;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    size_t tab = line.find('\t');
    // The length is tested before the characters are indexed. With the first two characters fixed,
    // a tab can only stand at 2 or later, so tab - 2 below cannot wrap.
    if (line.size() < 3 || line[1] != ' ' || (line[0] != 'N' && line[0] != 'A') || tab == std::string_view::npos)
      continue;
    FailureLine entry{static_cast<FailureKey>(line[0]), std::string(line.substr(2, tab - 2)), {}};
    std::string_view times = line.substr(tab + 1);
    while (!times.empty()) {
      int64_t t = 0;
      auto [next, ec] = std::from_chars(times.data(), times.data() + times.size(), t);
      // An unreadable number ends the list, but the times before it are kept.
      if (ec != std::errc()) break;
      entry.Times.push_back(t);
      times.remove_prefix(static_cast<size_t>(next - times.data()));
      if (!times.empty() && times.front() == ' ') times.remove_prefix(1);
    }
    std::sort(entry.Times.begin(), entry.Times.end());
    if (UsableKey(entry.Key) && !entry.Times.empty()) failures.lines_.push_back(std::move(entry));
  }
  return failures;
}

std::string LogonFailures::Text() const {
  std::string out;
  for (const FailureLine& line : lines_) {
    out += static_cast<char>(line.Kind);
    out += ' ';
    out += line.Key;
    out += '\t';
    for (size_t i = 0; i < line.Times.size(); ++i) {
      if (i > 0) out += ' ';
      out += std::to_string(line.Times[i]);
    }
    out += '\n';
  }
  return out;
}

FailureLine* LogonFailures::Find(FailureKey kind, std::string_view key) {
  for (FailureLine& line : lines_)
    if (line.Kind == kind && line.Key == key) return &line;
  return nullptr;
}

const FailureLine* LogonFailures::Find(FailureKey kind, std::string_view key) const {
  // The cast selects the other overload, which changes nothing; without it this function would
  // call itself forever.
  return const_cast<LogonFailures*>(this)->Find(kind, key);
}

uint32_t LogonFailures::CountSince(FailureKey kind, std::string_view key, int64_t since) const {
  const FailureLine* line = Find(kind, key);
  if (!line) return 0;
  const auto& t = line->Times;
  // With times 100, 200, 300 and since 200 the result is 2.
  return static_cast<uint32_t>(t.end() - std::lower_bound(t.begin(), t.end(), since));
}

void LogonFailures::Add(FailureKey kind, std::string_view key, int64_t now, int64_t since, uint32_t keep) {
  if (!UsableKey(key) || keep == 0) return;
  FailureLine* line = Find(kind, key);
  if (!line) {
    lines_.push_back({kind, std::string(key), {}});
    line = &lines_.back();
  }
  // Inserting by value rather than appending keeps the order even when the clock has gone back.
  line->Times.insert(std::upper_bound(line->Times.begin(), line->Times.end(), now), now);
  DropBefore(*line, since);
  // The oldest go first: 10, 20, 30, 40 with keep 3 leaves 20, 30, 40.
  if (line->Times.size() > keep) line->Times.erase(line->Times.begin(), line->Times.end() - keep);
}

void LogonFailures::Clear(FailureKey kind, std::string_view key) {
  std::erase_if(lines_, [&](const FailureLine& line) { return line.Kind == kind && line.Key == key; });
}

void LogonFailures::Prune(int64_t since) {
  for (FailureLine& line : lines_) DropBefore(line, since);
  // Runs after the trimming, since that is what empties lines.
  std::erase_if(lines_, [](const FailureLine& line) { return line.Times.empty(); });
}

}  // namespace kavel
