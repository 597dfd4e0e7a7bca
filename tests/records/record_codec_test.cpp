// Every record codec: a record of distinct bytes decoded and encoded again
// comes back byte for byte, so no field is read or written at a wrong
// width or kind, and the encoder leaves no byte of the record unwritten
// except those it keeps as the buffer holds them.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "door/records/control_record.h"
#include "door/records/file_database_record.h"
#include "door/records/host_user_record.h"
#include "door/records/join_record.h"
#include "door/records/message_header.h"
#include "door/records/old_control_layouts.h"
#include "door/records/pid_file_record.h"
#include "door/records/pointer_file_record.h"
#include "door/records/qwk_format.h"
#include "door/records/qwk_index_record.h"
#include "door/records/user_msg_record.h"

namespace kavel {
namespace {

template <class R, void (*Decode)(const uint8_t*, R&), void (*Encode)(const R&, uint8_t*)>
void RoundTrip(const uint8_t* in, uint8_t* out) {
  R record;
  Decode(in, record);
  Encode(record, out);
}

struct Range {
  size_t Offset, Width;
};

struct Case {
  const char* Record;
  size_t Size;
  // Bytes the format fixes (reserved zeros, flags that are 0 or 1, text
  // ends); every other byte is distinct from its neighbours.
  std::vector<std::pair<size_t, std::string>> Fixed;
  // Bytes the encoder leaves as the buffer holds them.
  std::vector<Range> Kept;
  void (*Codec)(const uint8_t*, uint8_t*);
};

std::string Zeros(size_t n) { return std::string(n, '\0'); }

const Case Cases[] = {
    {"ControlRecord", ControlRecordSize,
     {{0, "\x1E"},  // a name of all 30 characters
      {43, Zeros(1)},
      {66, std::string("\x01\x00\x01", 3)},
      {70, std::string("\x00\x01\x01\x00\x01\x00\x00\x01", 8)},
      {81, Zeros(15)}},
     {},
     RoundTrip<ControlRecord, DecodeControlRecord, EncodeControlRecord>},
    {"ConferenceSetting", ConferenceSettingSize, {{5, Zeros(3)}}, {},
     RoundTrip<ConferenceSetting, DecodeConferenceSetting, EncodeConferenceSetting>},
    // The host's bytes the door does not know come back from Raw.
    {"HostUser", HostUserSize, {}, {}, RoundTrip<HostUser, DecodeHostUser, EncodeHostUser>},
    {"IndexSlot", IndexSlotSize, {}, {}, RoundTrip<IndexSlot, DecodeIndexSlot, EncodeIndexSlot>},
    {"MessageHeader", MessageHeaderSize,
     {{33, Zeros(1)}, {64, Zeros(1)}, {95, Zeros(1)}, {104, Zeros(1)}, {112, Zeros(1)}},
     {},
     RoundTrip<MessageHeader, DecodeMessageHeader, EncodeMessageHeader>},
    {"QwkHeader", QwkBlockSize, {{127, " "}}, {},
     RoundTrip<QwkHeader, DecodeQwkHeader, EncodeQwkHeader>},
    {"JoinRecord", JoinRecordSize, {{6, Zeros(2)}}, {},
     RoundTrip<JoinRecord, DecodeJoinRecord, EncodeJoinRecord>},
    {"UserMsgEntry", UserMsgRecordSize, {}, {{3, 2}, {12, 4}},
     RoundTrip<UserMsgEntry, DecodeUserMsgEntry, EncodeUserMsgEntry>},
    // A block number the single-precision format holds exactly.
    {"QwkIndexRecord", QwkIndexRecordSize, {{0, std::string("\x00\x12\x34\x91", 4)}}, {},
     RoundTrip<QwkIndexRecord, DecodeQwkIndexRecord, EncodeQwkIndexRecord>},
    {"Revision6Record", Revision6RecordSize, {{0, "\x1E"}}, {},
     RoundTrip<OldControlRecord, DecodeRevision6Record, EncodeRevision6Record>},
    {"PointerRecord", PointerRecordSize, {}, {},
     RoundTrip<PointerRecord, DecodePointerRecord, EncodePointerRecord>},
    // The door writes a node's program and activity and nothing else.
    {"PidFileRecord", PidFileRecordSize, {{35, Zeros(1)}, {67, Zeros(1)}}, {{2, 20}, {68, 316}},
     RoundTrip<PidFileRecord, DecodePidFileRecord, EncodePidFileRecord>},
    {"DatabaseRecord", FileRecordSize, {{31, Zeros(1)}, {92, Zeros(1)}}, {{0, 1}, {97, 13}},
     RoundTrip<DatabaseRecord, DecodeDatabaseRecord, EncodeDatabaseRecord>},
};

TEST(RecordCodec, DistinctBytesComeBackByteForByte) {
  for (const Case& c : Cases) {
    std::vector<uint8_t> in(c.Size);
    for (size_t i = 0; i < c.Size; ++i) in[i] = static_cast<uint8_t>(i + 1);
    for (const auto& [offset, bytes] : c.Fixed)
      for (size_t i = 0; i < bytes.size(); ++i) in.at(offset + i) = static_cast<uint8_t>(bytes[i]);

    // The buffer starts with other bytes: only the kept ones may stay.
    std::vector<uint8_t> out(c.Size, 0xA5);
    c.Codec(in.data(), out.data());
    std::vector<uint8_t> expected = in;
    for (const Range& k : c.Kept)
      for (size_t i = k.Offset; i < k.Offset + k.Width; ++i) expected.at(i) = 0xA5;
    for (size_t i = 0; i < c.Size; ++i)
      EXPECT_EQ(int{out[i]}, int{expected[i]}) << c.Record << " byte " << i;
  }
}

// TELDO's layout is only read: each field from its offset.
TEST(RecordCodec, TeldoRecordFieldsAtTheirOffsets) {
  std::vector<uint8_t> in(TeldoRecordSize);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i + 1);
  in[1] = 3;   // name "\x03\x04\x05"
  in[32] = 2;  // last use "\x22\x23"
  OldControlRecord r;
  DecodeTeldoRecord(in.data(), r);
  auto word = [&](size_t at) { return uint16_t(in[at] | in[at + 1] << 8); };
  EXPECT_EQ(r.UserName, "\x03\x04\x05");
  EXPECT_EQ(r.LastUseText, "\x22\x23");
  EXPECT_EQ(r.PromptTimeout, in[43]);
  EXPECT_EQ(r.Protocol, char(in[44]));
  EXPECT_EQ(r.Archiver, char(in[45]));
  const uint16_t words[] = {r.TimesUsed, r.MaxPacketK, r.MaxPerConference, r.MaxPerPacket,
                            r.KbDownloaded, r.MsgsUploaded, r.Bps};
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(words[i], word(46 + 2 * i)) << "word " << i;
  EXPECT_EQ(r.LastDownload, uint32_t(word(60) | word(62) << 16));
  const uint8_t flags[] = {r.AutoDownloadLogoff, r.ListNewFiles, r.NewBulletins, r.NewsMode,
                           r.WelcomeGoodbye, r.ZeroPacket, r.SendOwnReplies};
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(flags[i], in[65 + i]) << "flag " << i;
  EXPECT_EQ(r.JoinOffset, 50);
  EXPECT_EQ(r.Flags, std::vector<uint8_t>(in.begin() + 92, in.end()));
}

}  // namespace
}  // namespace kavel
