// The host's message header: one 128-byte record of MESSAGE.CTL, and the
// host's date and time texts it holds.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace kavel {

inline constexpr uint16_t MessageHeaderSize = 128;

// Privacy byte values the door writes.
inline constexpr uint8_t PrivacyPublic = 0, PrivacyPrivate = 1, PrivacyPublicMarked = 2;
// Status bits.
inline constexpr uint8_t StatusReceived = 0x01, StatusMailed = 0x10, StatusSysopRead = 0x40;
// First character of To for a message to every reader personally.
inline constexpr char ToEveryoneMark = '\x15';

struct MessageHeader {
  uint8_t Deleted = 0;        // 0 live
  int16_t Number = 0;
  std::string From, To, Subject;  // at most 30 characters each
  std::string Date;           // "MM-DD-YY", a leading zero of the month a blank
  int16_t Net = 0;
  std::string Time;           // "HH:MM", a leading zero of the hour a blank
  uint8_t DayOfWeek = 0;      // 1 Sunday .. 7 Saturday
  uint16_t Spare = 0;         // kept as found
  int16_t Node = 0;
  uint8_t Privacy = 0;
  uint8_t Status = 0;
  int16_t Replies[3] = {0, 0, 0};
  uint16_t ReplyTo = 0;
};

void DecodeMessageHeader(const uint8_t* record, MessageHeader& header);
void EncodeMessageHeader(const MessageHeader& header, uint8_t* record);

// A stored record read or changed in place, for the scans and for the
// reply link, which must not rewrite the bytes the host wrote.
bool StoredDeleted(const uint8_t* record);
void MarkDeletedInPlace(uint8_t* record);
int16_t StoredNumber(const uint8_t* record);
// True when From, To, Subject, Date and Time hold the same bytes.
bool SameTextFields(const uint8_t* a, const uint8_t* b);
// A hash of those fields' bytes: records with SameTextFields hash alike.
uint64_t TextFieldsHash(const uint8_t* record);
// Puts `number` into the first empty reply slot; false when all three are
// used.
bool LinkReplyInPlace(uint8_t* record, int16_t number);

// The host's date "MM-DD-YY" and time "HH:MM" with a blank for a leading
// zero of the month and of the hour.
std::string HostDateText(const std::tm& t);
std::string HostTimeText(const std::tm& t);
// Weekday of a host date (years 80-99 are 19xx, 00-79 20xx), 1 = Sunday.
uint8_t DayOfWeek(std::string_view date);

}  // namespace kavel
