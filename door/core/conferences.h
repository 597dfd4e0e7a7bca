// The conference table: every conference the caller may enter, with the
// caller's join state, scan mode and pointers. Filled at start-up from
// KAVEL.CNF and GTMDIR.BBS (door/data/conference_table.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kavel {

// 8192 (high byte 20h) is never a conference number; it marks "none".
constexpr uint16_t NoConference = 8192;

enum ConferenceFlag : uint8_t {
  FlagSevenBit = 0x01,
  FlagExactClass = 0x02,
  FlagNetmail = 0x04,
  FlagPublicOnly = 0x08,
  FlagReadOnly = 0x10,
  FlagPrivateOnly = 0x20,
  FlagNeedsApproval = 0x40,
};

enum JoinState : uint8_t { NotJoined = 0, Joined = 1, JoinPending = 2 };

struct Conference {
  uint8_t State = NotJoined;
  uint8_t ScanMode = 0;  // 0 SKP, 1 YOU, 2 Y/A, 3 ALL
  uint16_t Number = 0;
  std::string Name;       // 13; empty = incomplete entry
  std::string NetId;      // 2; "LO" local, "$$" personal
  std::string Directory;  // 67, upper case: the conference's message base
  std::string Group;      // 8; names the JOINS file, may be empty
  uint8_t Flags = 0;      // ConferenceFlag bits
  uint16_t UserMsgRecord = 0;
  uint16_t Low = 0, High = 0;
  uint16_t LastRead = 0, NewLastRead = 0, SavedLastRead = 0;
  uint16_t ListPosition = 0;  // in the current selection; NoConference = not in it
};

struct ConferenceTable {
  // In ascending Number. An insert moves the entries, so a pointer from
  // AddConference or FindConference holds until the next AddConference;
  // once start-up has built the table it no longer changes.
  std::vector<Conference> Entries;
  uint16_t MailConference = NoConference;
  uint16_t SysopConference = NoConference;
  uint16_t LowestNumber = 65535;
  uint16_t HighestNumber = 0;
  // Netmail conference of each network, indexed like NetworkList (1-10).
  std::array<uint16_t, 11> NetmailRoute;
  uint16_t JoinedCount = 0;

  ConferenceTable() { NetmailRoute.fill(NoConference); }
};

}  // namespace kavel
