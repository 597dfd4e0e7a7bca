// The door's KAVEL.CTL record and the per-conference setting record,
// against the fixture library's layout.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "door/records/control_record.h"
#include "fixtures/lib/host_dates.h"
#include "fixtures/lib/records.h"

namespace kavel::test {
namespace {

// The decoder gets a bare pointer and no length, so the string must hold at least
// ControlRecordSize bytes; a shorter one would be read past its end.
ControlRecord Decoded(const std::string& bytes) {
  ControlRecord r;
  DecodeControlRecord(reinterpret_cast<const uint8_t*>(bytes.data()), r);
  return r;
}

// The fixture's encoder is the reference. Its bytes are decoded and checked field by field, then
// the same record is encoded and compared with them. A mistake made alike in decoder and encoder
// would pass the second step alone, but not the first.
TEST(ControlRecordTest, CodecMatchesTheFixtureLayoutBothWays) {
  fixture::DoorUser d;
  d.Name = "JOHN DOE";
  d.InDoor = 2;
  d.LastUsed = 0x21A64A2B;
  d.TimesUsed = 77;
  d.PromptTimeout = 30;
  d.Protocol = 'H';
  d.Archiver = 'A';
  d.MaxPacketK = 1024;
  d.MaxPerConference = 250;
  d.MaxPerPacket = 2000;
  // Too big for 16 bits: a field cut to a word would come back as 57920.
  d.KbDownloaded = 123456;
  d.MsgsUploaded = 42;
  d.Bps = 28800;
  d.LastDownload = 0x21A70000;
  d.AutoDownload = 0, d.ListNewFiles = 0, d.NewBulletins = 0, d.NewsMode = 0;
  d.SendWelcome = 0, d.SendGoodbye = 0, d.SendNdx = 0, d.JoinedOnlyDat = 1;
  d.AutoLogoff = 0, d.ZeroPacket = 1, d.SendOwnReplies = 1, d.HiddenHeaders = 1;
  d.JoinOffset = 300;
  d.DoorVersion = 18;
  const std::string bytes = fixture::EncodeControlRecord(d);

  ControlRecord r = Decoded(bytes);
  EXPECT_EQ(r.UserName, "JOHN DOE");
  EXPECT_EQ(r.InDoor, 2);
  EXPECT_EQ(r.LastUsed, 0x21A64A2Bu);
  EXPECT_EQ(r.TimesUsed, 77);
  EXPECT_EQ(r.PromptTimeout, 30);
  EXPECT_EQ(r.Protocol, 'H');
  EXPECT_EQ(r.Archiver, 'A');
  EXPECT_EQ(r.MaxPacketK, 1024);
  EXPECT_EQ(r.MaxPerConference, 250);
  EXPECT_EQ(r.MaxPerPacket, 2000);
  EXPECT_EQ(r.KbDownloaded, 123456);
  EXPECT_EQ(r.MsgsUploaded, 42);
  EXPECT_EQ(r.Bps, 28800);
  EXPECT_EQ(r.LastDownload, 0x21A70000u);
  EXPECT_FALSE(r.AutoDownload || r.ListNewFiles || r.NewBulletins || r.SendWelcome ||
               r.SendGoodbye || r.SendNdx || r.AutoLogoff);
  EXPECT_TRUE(r.JoinedOnlyDat && r.ZeroPacket && r.SendOwnReplies && r.HiddenHeaders);
  EXPECT_EQ(r.NewsMode, 0);
  EXPECT_EQ(r.JoinOffset, 300);
  EXPECT_EQ(r.DoorVersion, 18);

  uint8_t out[ControlRecordSize];
  EncodeControlRecord(r, out);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), ControlRecordSize), bytes);
}

TEST(ControlRecordTest, NewRecordAndHeaderAreTheFixtureDefaults) {
  const uint32_t now = 0x21A64A2B;
  fixture::DoorUser d;  // the fixture's defaults are the new-user defaults
  d.Name = "JOHN DOE";
  d.InDoor = 1;
  // One stamp fills both times, so a new record must start with its last download equal to its
  // last use, not zero.
  d.LastUsed = d.LastDownload = now;
  d.TimesUsed = 0;
  uint8_t out[ControlRecordSize];
  EncodeControlRecord(NewControlRecord("JOHN DOE", now), out);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), ControlRecordSize),
            fixture::EncodeControlRecord(d));

  fixture::Date created;
  // The buffer still holds the user record, so the header matches only if the encoder overwrites
  // every byte that differs, zeros included.
  EncodeControlRecord(ControlHeaderRecord(fixture::DosStamp(created)), out);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), ControlRecordSize),
            fixture::EncodeControlHeader(std::string(RevisionText), created));
}

TEST(ConferenceSettingTest, EightBytesWithReservedZero) {
  // 513 is 0201h, so swapped bytes would show as 258.
  ConferenceSetting s{513, 0x1234, 2};
  uint8_t out[ConferenceSettingSize];
  // The fields take five bytes and the last three are reserved. Starting from FFh, those are zero
  // only if the encoder writes them.
  std::memset(out, 0xFF, sizeof out);
  EncodeConferenceSetting(s, out);
  fixture::ConferenceSetting f{513, 0x1234, 2};
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), ConferenceSettingSize),
            fixture::EncodeConferenceSetting(f));
  ConferenceSetting back;
  DecodeConferenceSetting(out, back);
  EXPECT_EQ(back.ConfNumber, 513);
  EXPECT_EQ(back.SavedLastRead, 0x1234);
  EXPECT_EQ(back.ScanMode, 2);
}

}  // namespace
}  // namespace kavel::test
