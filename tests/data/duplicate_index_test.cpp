// The duplicate check's index: candidates for a header, kept up to date
// with what is appended behind it, read again when the base is rewritten.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "door/data/duplicate_index.h"
#include "door/data/message_base.h"
#include "tests/support/msg_board.h"

namespace kavel::test {
namespace {

// The index works on encoded records, so the header is encoded before the look-up. A null result
// means no record shares the hash and is turned into an empty list, so tests can compare lists
// directly.
std::vector<uint32_t> Candidates(const DuplicateIndex& index, const MessageHeader& h) {
  uint8_t record[MessageHeaderSize];
  EncodeMessageHeader(h, record);
  const std::vector<uint32_t>* c = DuplicateCandidates(index, record);
  return c ? *c : std::vector<uint32_t>{};
}

// Date and Time keep their defaults, so a header made here matches another one made here but none
// of the fixture's messages, which carry a date and time.
MessageHeader Header(const std::string& subject) {
  MessageHeader h;
  h.From = "Ann Lee";
  h.To = "All";
  h.Subject = subject;
  return h;
}

struct IndexBoard : MsgBoard {
  DuplicateIndex index;
  int refreshes = 0;
  void Refresh(Conference& conf) {
    DataFile base;
    OpenDataOrFail(ctx, base, MessageHeaderSize, conf.Directory, KindMessageCtl, OpenExisting);
    RefreshDuplicateIndex(ctx, index, base, [this] { ++refreshes; });
    CloseData(ctx, base);
  }
};

TEST(DuplicateIndex, FollowsAppendsAndRereadsARewrittenBase) {
  IndexBoard b;
  auto& c = b.board.AddConference(1, "General");
  // Taking i modulo 300 gives each subject twice: S7 comes from i = 7 and i = 307, which are
  // records 8 and 308 because record 0 precedes the messages. That record also makes the count
  // 601.
  for (int i = 0; i < 600; ++i) c.AddMessage("Ann Lee", "All", "S" + std::to_string(i % 300));
  b.Write();
  Conference& conf = b.Enter(1);
  OpenConferenceBase(b.ctx, conf);
  b.Refresh(conf);
  EXPECT_EQ(b.index.Records, 601u);
  EXPECT_GE(b.refreshes, 3) << "progress while the base is read";
  MessageHeader s7;
  ReadHeader(b.ctx, conf, 8, s7);  // the fixture's date and time with it
  EXPECT_EQ(Candidates(b.index, s7), (std::vector<uint32_t>{8, 308}));
  EXPECT_TRUE(Candidates(b.index, Header("New")).empty());

  // Another node appends: only the new record is read.
  MessageHeader post = Header("New");
  AppendMessage(b.ctx, conf, post, {"text"}, 0);
  b.refreshes = 0;
  b.Refresh(conf);
  EXPECT_EQ(b.refreshes, 1);
  EXPECT_EQ(Candidates(b.index, Header("New")), (std::vector<uint32_t>{601}));

  // The host purges the base to its first 100 records and posts again:
  // the numbers of the index mean nothing any more.
  const std::string ctl = b.Native(conf.Directory + "\\MESSAGE.CTL");
  // Records 0 to 99 stay and 600 copies of S7 follow, 700 in all. The base ends up longer than the
  // 602 records already indexed, so its length alone does not give the rewrite away.
  std::filesystem::resize_file(ctl, 100 * MessageHeaderSize);
  for (int i = 0; i < 600; ++i) AppendMessage(b.ctx, conf, s7, {"text"}, 0);
  b.Refresh(conf);
  EXPECT_EQ(b.index.Records, 700u);
  std::vector<uint32_t> same = Candidates(b.index, s7);
  ASSERT_EQ(same.size(), 601u);
  EXPECT_EQ(same[0], 8u);
  EXPECT_EQ(same[1], 100u);
  EXPECT_TRUE(Candidates(b.index, Header("New")).empty());
}

TEST(DuplicateIndex, HashesAndComparesFromToSubjectDateAndTimeOnly) {
  MessageHeader a = Header("Same");
  a.Date = " 3-07-96";
  a.Time = " 9:05";
  uint8_t ra[MessageHeaderSize], rb[MessageHeaderSize];
  EncodeMessageHeader(a, ra);
  MessageHeader other = a;
  other.Number = 9;
  other.Privacy = 1;
  other.Deleted = 1;
  EncodeMessageHeader(other, rb);
  EXPECT_TRUE(SameTextFields(ra, rb));
  EXPECT_EQ(TextFieldsHash(ra), TextFieldsHash(rb));
  const std::vector<void (*)(MessageHeader&)> changes = {
      [](MessageHeader& h) { h.From = "Bob"; },    [](MessageHeader& h) { h.To = "Bob"; },
      [](MessageHeader& h) { h.Subject = "X"; },   [](MessageHeader& h) { h.Date = " 3-08-96"; },
      [](MessageHeader& h) { h.Time = " 9:06"; },
  };
  for (auto change : changes) {
    // Starting again from a keeps the changes from adding up, so each round differs in exactly one
    // field.
    MessageHeader h = a;
    change(h);
    EncodeMessageHeader(h, rb);
    EXPECT_FALSE(SameTextFields(ra, rb));
    EXPECT_NE(TextFieldsHash(ra), TextFieldsHash(rb));
  }
}

}  // namespace
}  // namespace kavel::test
