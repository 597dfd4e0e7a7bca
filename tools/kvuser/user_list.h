// KVUSER's model: every record of KAVEL.CTL in memory, in file order, with
// the deletion marks, and the texts the screens show.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "door/records/control_record.h"

namespace kavel {

struct GtUser1;

inline constexpr std::string_view KvUserVersion = "1.3";

struct UserNode {
  ControlRecord Record;
  // The record as read: bytes the door does not define are written back
  // as they were.
  uint8_t Raw[ControlRecordSize] = {};
  bool Marked = false;
  uint32_t Position = 0;  // in the file as loaded; users count from 1
};

struct UserList {
  UserNode Header;               // record 0, written first and never shown
  std::vector<UserNode> Users;   // records 1 .. in file order
  size_t Current = 0;            // index into Users
  bool Unsaved = false;

  size_t UserCount() const { return Users.size(); }
  void Next() { Current = Current + 1 < Users.size() ? Current + 1 : 0; }
  void Previous() { Current = Current > 0 ? Current - 1 : Users.size() - 1; }
};

// The country's date layout; the defaults are those used when the system
// cannot tell.
struct CountryDates {
  int Order = 1;  // 0 month-day-year, 1 day-month-year, 2 year-month-day
  char DateSep = '-';
  char TimeSep = ':';
};
CountryDates ReadCountryDates();

// Date and time of a DOS stamp: " 7-03-96" (the first field space padded),
// " 9:05".
std::string StampDate(const CountryDates& c, uint32_t stamp);
std::string StampTime(const CountryDates& c, uint32_t stamp);

// Words split after each space; letters lowered, each word's first raised,
// and the letter after "Mc" or "Mac" raised too.
std::string Capitalise(std::string_view name);

// "\n\n*** ERROR: " + number + the message (+ file name).
// `facts`, when given, follow on a line of their own (the Linux path and
// the system's reason).
std::string KvUserErrorText(int number, std::string_view file = {}, std::string_view facts = {});

// The bytes to write for a node: its Raw bytes with the fields that
// changed since loading stored again.
void EncodeNode(const UserNode& node, uint8_t* out);

// Loads KAVEL.CTL from the given path (errors 1, 4, 5, 6 as ToolExit).
UserList LoadUserList(std::string_view path);

struct GlobalRule {
  int32_t Uses = 1;
  int32_t Messages = 0;
  int32_t Days = 30;
};
// Marks every user matching the rule and unmarks the rest; returns the
// number marked.
size_t MarkByRule(UserList& list, const GlobalRule& rule, time_t now);

// Renames `path` to KAVEL.OLD beside it, writes the unmarked records anew
// and deletes the KAVELUSR files (settings, packet format) of each marked
// user the host knows.
void SaveUserList(UserList& list, GtUser1& unit, std::string_view dir);

}  // namespace kavel
