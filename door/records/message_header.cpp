#include <cstdio>

#include "door/records/message_header.h"
#include "door/records/bytes.h"
#include "door/records/text_helpers.h"

namespace kavel {

namespace {

// Field offsets of a MESSAGE.CTL record.
constexpr size_t OffDeleted = 0, OffNumber = 1, OffFrom = 3, OffTo = 34, OffSubject = 65,
                 OffDate = 96, OffNet = 105, OffTime = 107, OffDayOfWeek = 113, OffSpare = 114,
                 OffNode = 116, OffPrivacy = 118, OffStatus = 119, OffReplies = 120,
                 OffReplyTo = 126;
constexpr size_t NameWidth = 31, DateWidth = 9, TimeWidth = 6;

// Two digits with a blank instead of a leading zero.
std::string BlankPadded(int v) {
  char buf[4];
  std::snprintf(buf, sizeof buf, "%2d", v % 100);
  return buf;
}

std::string TwoDigits(int v) {
  char buf[4];
  std::snprintf(buf, sizeof buf, "%02d", v % 100);
  return buf;
}

// FieldText into a string that keeps its buffer: a scan decodes every
// header into the same MessageHeader.
void AssignField(std::string& out, const uint8_t* field, size_t n) {
  const char* p = reinterpret_cast<const char*>(field);
  size_t len = 0;
  while (len < n && p[len] != '\0') ++len;
  out.assign(p, len);
}

}  // namespace

void DecodeMessageHeader(const uint8_t* r, MessageHeader& h) {
  h.Deleted = GetByte(r, OffDeleted);
  h.Number = GetInt16(r, OffNumber);
  AssignField(h.From, r + OffFrom, NameWidth);
  AssignField(h.To, r + OffTo, NameWidth);
  AssignField(h.Subject, r + OffSubject, NameWidth);
  AssignField(h.Date, r + OffDate, DateWidth);
  h.Net = GetInt16(r, OffNet);
  AssignField(h.Time, r + OffTime, TimeWidth);
  h.DayOfWeek = GetByte(r, OffDayOfWeek);
  h.Spare = GetWord(r, OffSpare);
  h.Node = GetInt16(r, OffNode);
  h.Privacy = GetByte(r, OffPrivacy);
  h.Status = GetByte(r, OffStatus);
  for (int i = 0; i < 3; ++i) h.Replies[i] = GetInt16(r, OffReplies + 2 * i);
  h.ReplyTo = GetWord(r, OffReplyTo);
}

void EncodeMessageHeader(const MessageHeader& h, uint8_t* r) {
  PutByte(r, OffDeleted, h.Deleted);
  PutInt16(r, OffNumber, h.Number);
  StoreField(h.From, r + OffFrom, NameWidth);
  StoreField(h.To, r + OffTo, NameWidth);
  StoreField(h.Subject, r + OffSubject, NameWidth);
  StoreField(h.Date, r + OffDate, DateWidth);
  PutInt16(r, OffNet, h.Net);
  StoreField(h.Time, r + OffTime, TimeWidth);
  PutByte(r, OffDayOfWeek, h.DayOfWeek);
  PutWord(r, OffSpare, h.Spare);
  PutInt16(r, OffNode, h.Node);
  PutByte(r, OffPrivacy, h.Privacy);
  PutByte(r, OffStatus, h.Status);
  for (int i = 0; i < 3; ++i) PutInt16(r, OffReplies + 2 * i, h.Replies[i]);
  PutWord(r, OffReplyTo, h.ReplyTo);
}

std::string HostDateText(const std::tm& t) {
  return BlankPadded(t.tm_mon + 1) + "-" + TwoDigits(t.tm_mday) + "-" + TwoDigits(t.tm_year % 100);
}

std::string HostTimeText(const std::tm& t) {
  return BlankPadded(t.tm_hour) + ":" + TwoDigits(t.tm_min);
}

uint8_t DayOfWeek(std::string_view date) {
  int month = TextNumber(date.substr(0, 2));
  int day = date.size() > 3 ? TextNumber(date.substr(3, 2)) : 0;
  int yy = date.size() > 6 ? TextNumber(date.substr(6, 2)) : 0;
  int year = yy < 80 ? 2000 + yy : 1900 + yy;
  // Zeller's congruence: January and February count as months 13 and 14
  // of the year before; h = 0 is Saturday.
  if (month < 3) {
    month += 12;
    year -= 1;
  }
  int k = year % 100, j = year / 100;
  int h = (day + 13 * (month + 1) / 5 + k + k / 4 + j / 4 + 5 * j) % 7;
  if (h < 0) h += 7;
  return static_cast<uint8_t>((h + 6) % 7 + 1);
}

}  // namespace kavel
