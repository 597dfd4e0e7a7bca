// The host's message header record and its date and time texts.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "door/records/message_header.h"
#include "fixtures/lib/records.h"

namespace kavel {
namespace {

// Only a view of the string's own bytes: the string must outlive the pointer and stay unchanged
// while it is used.
const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Month, day, hour and minute all have one digit, so the texts show where a blank and where a zero
// is put. Replies[1] is left unset between two used slots, so a shifted slot would show.
fixture::Message SampleMessage() {
  fixture::Message m;
  m.From = "Ann Lee";
  m.To = "John Doe";
  m.Subject = "Re: the meeting";
  m.When = {1996, 3, 7, 9, 5, 0};
  m.Net = 250;
  m.Node = 17;
  m.Privacy = 1;
  m.Status = StatusMailed;
  m.Replies[0] = 12;
  m.Replies[2] = 30;
  m.ReplyTo = 7;
  return m;
}

TEST(MessageHeader, DecodesEveryFieldOfAHostRecord) {
  std::string raw = fixture::EncodeMessageHeader(SampleMessage(), 510);
  MessageHeader h;
  DecodeMessageHeader(Bytes(raw), h);
  EXPECT_EQ(h.Deleted, 0);
  EXPECT_EQ(h.Number, 510);
  EXPECT_EQ(h.From, "Ann Lee");
  EXPECT_EQ(h.To, "John Doe");
  EXPECT_EQ(h.Subject, "Re: the meeting");
  EXPECT_EQ(h.Date, " 3-07-96");
  EXPECT_EQ(h.Time, " 9:05");
  // Days count from Sunday as 1, and 7 March 1996 was a Thursday.
  EXPECT_EQ(h.DayOfWeek, 5);
  EXPECT_EQ(h.Net, 250);
  EXPECT_EQ(h.Node, 17);
  EXPECT_EQ(h.Privacy, 1);
  EXPECT_EQ(h.Status, StatusMailed);
  EXPECT_EQ(h.Replies[0], 12);
  EXPECT_EQ(h.Replies[1], 0);
  EXPECT_EQ(h.Replies[2], 30);
  EXPECT_EQ(h.ReplyTo, 7);
}

TEST(MessageHeader, EncodesTheHostLayoutAndKeepsTheSpareBytes) {
  std::string expected = fixture::EncodeMessageHeader(SampleMessage(), 510);
  // Nonzero values in the two spare bytes, with the output preset to EEh below, mean they can only
  // come back if the decoder stored them in the header.
  expected[114] = '\xAB';
  expected[115] = '\xCD';
  MessageHeader h;
  DecodeMessageHeader(Bytes(expected), h);
  uint8_t out[MessageHeaderSize];
  std::memset(out, 0xEE, sizeof out);
  EncodeMessageHeader(h, out);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), sizeof out), expected);
}

TEST(MessageHeader, LongNamesAreCutLeavingTheLastByteNul) {
  MessageHeader h;
  h.From = std::string(40, 'F');
  // One character more than the field can hold beside its closing NUL, the shortest text that has
  // to be cut.
  h.Subject = std::string(31, 'S');
  uint8_t out[MessageHeaderSize] = {};
  EncodeMessageHeader(h, out);
  // The name starts at offset 3, so its 30 characters end at 32 and the NUL is at 33.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 3), 30), std::string(30, 'F'));
  EXPECT_EQ(out[33], 0);
  EXPECT_EQ(out[95], 0);
  MessageHeader back;
  DecodeMessageHeader(out, back);
  EXPECT_EQ(back.Subject, std::string(30, 'S'));
  EXPECT_EQ(back.To, "");
}

TEST(HostDates, BlankForTheLeadingZeroOfMonthAndHourOnly) {
  struct Case {
    int year, month, day, hour, minute;
    const char* date;
    const char* time;
  } cases[] = {
      {1996, 3, 7, 9, 5, " 3-07-96", " 9:05"},
      {2003, 12, 25, 14, 30, "12-25-03", "14:30"},
      {2000, 1, 1, 0, 0, " 1-01-00", " 0:00"},
  };
  for (const Case& c : cases) {
    std::tm t{};
    // std::tm counts years from 1900 and months from 0: 2003 is passed as 103, yet its text must
    // end in "03".
    t.tm_year = c.year - 1900;
    t.tm_mon = c.month - 1;
    t.tm_mday = c.day;
    t.tm_hour = c.hour;
    t.tm_min = c.minute;
    EXPECT_EQ(HostDateText(t), c.date);
    EXPECT_EQ(HostTimeText(t), c.time);
  }
}

// Two-digit years from 80 on belong to the 1900s and those up to 79 to the 2000s. 2000 is a leap
// year: without its 29 February, 1 March would come out as 3 instead of 4.
TEST(HostDates, DayOfWeekAcrossTheCenturyRule) {
  struct Case {
    const char* date;
    int weekday;
  } cases[] = {
      {"03-01-00", 4},  // Wednesday 1 March 2000
      {"01-01-00", 7},  // Saturday
      {" 3-07-96", 5},  // leading blank of the month
      {" 2-29-80", 6},  // 1980, a leap day in January-February counting
      {"12-31-79", 1},  // 79 is 2079
      {"12-31-99", 6},  // 99 is 1999
      {" 2-29-24", 5},
  };
  for (const Case& c : cases) EXPECT_EQ(DayOfWeek(c.date), c.weekday) << c.date;
}

}  // namespace
}  // namespace kavel
