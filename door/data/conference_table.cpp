/*
 * Builds and searches the caller's conference table, whose entries stand in rising number order
 * without duplicates. AddConference turns a definition into an entry, or refuses it by directory
 * or class, and only an accepted one updates the netmail routes and the lowest and highest
 * numbers. The searches and NetmailConferenceOf return pointers into the table, so take one as
 * good only until entries are next added or dropped.
 */
#include "door/data/conference_table.h"

#include <algorithm>
#include <new>

#include "door/core/context.h"
#include "door/core/door_output.h"
#include "door/core/fatal_error.h"
#include "door/records/text_helpers.h"
#include "platform/dos.h"

namespace kavel {

namespace {

constexpr size_t NameLength = 13;

bool CallerIsSysop(const Context& ctx) { return ctx.board.IsSysop; }

// Class characters compare as unsigned bytes (code page 437).
bool ClassBelow(char a, char b) {
  return static_cast<unsigned char>(a) < static_cast<unsigned char>(b);
}

std::string Cut(std::string_view s, size_t n) { return std::string(s.substr(0, n)); }

}  // namespace

Conference* FindConference(Context& ctx, uint16_t number) {
  for (Conference& c : ctx.conferences.Entries) {
    if (c.Number == number) return &c;
    // The rising order lets the search stop at the first higher number.
    if (c.Number > number) break;
  }
  return nullptr;
}

Conference* FindConferenceByPath(Context& ctx, std::string_view path) {
  for (Conference& c : ctx.conferences.Entries)
    if (c.Directory == path) return &c;
  return nullptr;
}

Conference* AddConference(Context& ctx, uint16_t number, std::string_view name, char classChar,
                          std::string_view netId, std::string_view path, std::string_view group,
                          uint8_t flags) {
  ConferenceTable& table = ctx.conferences;
  // The first test refuses every number whose high byte is 0x20, that is 8192 to 8447.
  if ((number >> 8) == 0x20 || number == 0) {
    FatalError(ctx, "Invalid conference number [" + NumberText(number) + "]");
  }
  // The message directory lists its conferences in rising order: a number
  // above the last one is new and goes at the end, without a search.
  const bool last = table.Entries.empty() || table.Entries.back().Number < number;
  Conference* existing = last ? nullptr : FindConference(ctx, number);
  // A second definition with the same path gets the named entry back as it stands; its flags and
  // group are not merged.
  if (existing && !existing->Name.empty()) {
    if (existing->Directory == path) return existing;
    FatalError(ctx, "Conference number already in use [" + NumberText(number) + "]");
  }
  // Work goes on in a copy, so a refusal further down leaves the table's entry as it was.
  Conference r = existing ? *existing : Conference{};
  if (!dos::DirectoryExists(path)) {
    LogLine(ctx, "Invalid directory [" + std::string(path) + "]");
    return nullptr;
  }
  r.Number = number;
  r.Flags |= flags;
  r.NetId = Cut(netId, 2);
  r.ScanMode = 3;
  r.Group = Cut(group, 8);

  char classToCheck = classChar;
  if (!r.Directory.empty()) {
    // A nameless entry left by the caller's SP line: the conference now
    // defined under that number is served from the caller's own directory.
    if ((r.Flags & FlagNetmail) && r.NetId == ctx.config.DefaultNetwork)
      ctx.config.DefaultNetwork = "$$";
    r.NetId = "$$";
    // Taking the caller's own class makes both class tests below pass.
    classToCheck = ctx.session.CallerClass;
  } else {
    r.Directory = Cut(path, 67);
  }

  if (!CallerIsSysop(ctx)) {
    // For a caller of class B, a conference of class A is refused and one of class C is let in,
    // unless FlagExactClass is set, which admits B alone.
    if (ClassBelow(classToCheck, ctx.session.CallerClass)) return nullptr;
    if ((r.Flags & FlagExactClass) && classToCheck != ctx.session.CallerClass) return nullptr;
  }

  int index = AddNetwork(ctx.config, r.NetId);
  // Index 0 means the network has no slot. When two netmail conferences share a network, the later
  // one takes the route.
  if ((r.Flags & FlagNetmail) && index != 0) table.NetmailRoute[index] = number;
  if (r.Directory == ctx.session.Host.MailBase) table.MailConference = number;
  if (r.Directory == ctx.session.Host.SysopBase) table.SysopConference = number;
  table.HighestNumber = std::max(table.HighestNumber, number);
  table.LowestNumber = std::min(table.LowestNumber, number);
  r.Name = Cut(name, NameLength);

  if (existing) {
    *existing = r;
    return existing;
  }
  // With 10, 20 and 30 in the table, 25 goes in before 30.
  auto at = last ? table.Entries.end()
                 : std::find_if(table.Entries.begin(), table.Entries.end(),
                                [number](const Conference& c) { return c.Number > number; });
  try {
    return &*table.Entries.insert(at, r);
  } catch (const std::bad_alloc&) {
    FatalError(ctx, "Out of memory for conference [" + NumberText(number) + "]");
  }
}

void DropUnnamed(Context& ctx) {
  auto& entries = ctx.conferences.Entries;
  std::erase_if(entries, [](const Conference& c) { return TrimRight(c.Name).empty(); });
}

std::string ConferenceTitle(const Conference& conference) {
  return "(" + NumberText(conference.Number) + ") " + TrimRight(conference.Name);
}

void ClampPointer(Conference& conference) {
  if (conference.NewLastRead < conference.Low) conference.NewLastRead = conference.Low;
  // The upper bound is applied last and wins: with Low 10 and High 9, a pointer of 3 becomes 10,
  // then 9.
  if (conference.NewLastRead > conference.High) conference.NewLastRead = conference.High;
}

bool IsNetStatusNetwork(const Context& ctx, std::string_view netId) {
  // An empty id would be found at position 0 of any list, so it is ruled out first.
  return ctx.config.NetStatusCaller && !netId.empty() &&
         ctx.config.NetStatusNets.find(netId) != std::string::npos;
}

bool IsNetStatusConference(const Context& ctx, const Conference& conference) {
  return IsNetStatusNetwork(ctx, conference.NetId);
}

void SetCurrentConference(Context&, const Conference*) {}

Conference* NetmailConferenceOf(Context& ctx, std::string_view netId, Conference* fallback) {
  int i = NetworkIndex(ctx.config, netId);
  // Only an unknown network yields the fallback; a known one without a route tries the default
  // network's, and gives null if that has none either.
  if (i == 0) return fallback;
  uint16_t route = ctx.conferences.NetmailRoute[i];
  if (route == NoConference) {
    int j = NetworkIndex(ctx.config, ctx.config.DefaultNetwork);
    if (j == 0) return nullptr;
    route = ctx.conferences.NetmailRoute[j];
    if (route == NoConference) return nullptr;
  }
  return FindConference(ctx, route);
}

}  // namespace kavel
