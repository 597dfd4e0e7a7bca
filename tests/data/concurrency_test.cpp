// Two nodes (forked processes) working on one conference at the same
// moment: posting messages and joining callers.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "door/data/control_file.h"
#include "door/data/joins.h"
#include "door/data/message_base.h"
#include "door/data/message_text.h"
#include "door/data/user_msg_file.h"
#include "door/records/bytes.h"
#include "tests/support/door_context.h"
#include "tests/support/msg_board.h"
#include "tests/support/two_nodes.h"

namespace kavel {
namespace {

using test::MsgBoard;
using test::RunTwoNodes;

// The posting test also starts with this many old messages, so the base ends at 3 * 200 = 600 and
// each reply target, 1 to 200, exists before either node posts.
constexpr int PerNode = 200;
// Both nodes together join 120 callers, more than the 20 free records the test sets up, so records
// must be reused and the file must grow as well.
constexpr int CallersPerNode = 60;

// A node's own run of the door against the board.
void NodeContext(Context& ctx, const fixture::Board& board) {
  test::PointAtBoard(ctx, board, [](std::string_view) {});
}

// Copies only number, name and directory; a test that reads High or the caller's state must call
// OpenConferenceBase on the entry first.
Conference EntryOf(const fixture::Conference& c) {
  Conference e;
  e.Number = c.Number;
  e.Name = c.Name;
  e.Directory = c.Dir;
  return e;
}

// Node 0 with i = 7 gives "A 7" and node 1 gives "B 7", so a subject names one post and can serve
// as its key when the base is read back.
std::string SubjectOf(int node, int i) {
  return std::string(1, static_cast<char>('A' + node)) + " " + std::to_string(i);
}

TEST(ConcurrentNodes, PostingAtOnceNumbersEveryMessageOnceWithItsOwnText) {
  MsgBoard b;
  auto& c = b.board.AddConference(1, "General");
  for (int i = 0; i < PerNode; ++i) c.AddMessage("Ann Lee", "All", "Old").Lines = {"old"};
  b.Write();

  // Node A's i-th message answers message i + 1, and so does node B's: each
  // old message ends with exactly one reply link from each node.
  std::vector<int> codes = RunTwoNodes([&](int node) {
    kavel::test::DoorContext ctx;
    NodeContext(ctx, b.board);
    Conference conf = EntryOf(c);
    for (int i = 0; i < PerNode; ++i) {
      MessageHeader h;
      h.From = node == 0 ? "Node A" : "Node B";
      h.Subject = SubjectOf(node, i);
      bool linked = false;
      AppendMessage(ctx, conf, h, {h.Subject, "second line of " + h.Subject},
                    static_cast<uint16_t>(i + 1), &linked);
      // A failed expectation in a forked process would not reach the parent's test result, so the
      // node reports trouble through its return value.
      if (!linked) return 1;
    }
    return 0;
  });
  ASSERT_EQ(codes, (std::vector<int>{0, 0}));

  Conference conf = EntryOf(c);
  OpenConferenceBase(b.ctx, conf);
  ASSERT_EQ(conf.High, 3 * PerNode);
  std::string ctl = b.File(c.Dir + "\\MESSAGE.CTL");
  // One record more than there are messages: record 0 is no message, and message n lies at n *
  // MessageHeaderSize.
  ASSERT_EQ(ctl.size(), (3u * PerNode + 1) * MessageHeaderSize);

  std::map<std::string, uint16_t> numberOf;
  MessageTextReader reader;
  std::vector<std::string> lines;
  for (uint16_t n = 1; n <= 3 * PerNode; ++n) {
    MessageHeader h;
    DecodeMessageHeader(reinterpret_cast<const uint8_t*>(ctl.data()) + n * MessageHeaderSize, h);
    ASSERT_EQ(h.Number, n);
    ASSERT_TRUE(ReadMessageText(b.ctx, reader, conf, n, lines)) << n;
    // The old messages only had to be readable; the subject checks below are for the nodes' own
    // posts, 201 to 600.
    if (n <= PerNode) continue;
    EXPECT_EQ(lines, (std::vector<std::string>{h.Subject, "second line of " + h.Subject})) << n;
    // The emplace fails when the subject is already in the map, which shows one post stored under
    // two numbers.
    EXPECT_TRUE(numberOf.emplace(h.Subject, n).second) << "twice: " << h.Subject;
  }
  CloseMessageText(b.ctx, reader);
  ASSERT_EQ(numberOf.size(), 2u * PerNode);
  for (int node = 0; node < 2; ++node) {
    for (int i = 0; i < PerNode; ++i) {
      // Checked before the map is indexed, since operator[] would quietly add a missing subject
      // with number 0.
      ASSERT_EQ(numberOf.count(SubjectOf(node, i)), 1u) << SubjectOf(node, i);
      if (i > 0) {
        // The nodes may interleave in any way, but each node's own posts must keep their order.
        EXPECT_GT(numberOf[SubjectOf(node, i)], numberOf[SubjectOf(node, i - 1)]);
      }
    }
  }
  for (int i = 0; i < PerNode; ++i) {
    MessageHeader old;
    DecodeMessageHeader(
        reinterpret_cast<const uint8_t*>(ctl.data()) + (i + 1) * MessageHeaderSize, old);
    // A set, because either node may have linked first. A link overwritten by the other node would
    // leave a wrong number here and fail the comparison.
    std::set<int> links = {old.Replies[0], old.Replies[1]};
    EXPECT_EQ(links, (std::set<int>{numberOf[SubjectOf(0, i)], numberOf[SubjectOf(1, i)]}))
        << "message " << i + 1;
    EXPECT_EQ(old.Replies[2], 0);
  }
}

TEST(ConcurrentNodes, JoiningAtOnceGivesEveryCallerARecordOfTheirOwn) {
  MsgBoard b;
  auto& c = b.board.AddConference(1, "General");
  for (int i = 0; i < 20; ++i) {
    std::string name = "Old Caller " + std::to_string(i);
    b.board.AddUser(name);
    b.board.AddJoin(1, name, 3).Unjoined = true;  // free records to reuse
  }
  // These pointers are held while more users are added, so the board must not move users it has
  // already returned.
  std::vector<const fixture::User*> callers;
  for (int i = 0; i < 2 * CallersPerNode; ++i)
    callers.push_back(&b.board.AddUser("New Caller " + std::to_string(i)));
  b.Write();
  MakeUserSettingsDir(b.ctx);

  std::vector<int> codes = RunTwoNodes([&](int node) {
    kavel::test::DoorContext ctx;
    NodeContext(ctx, b.board);
    for (int i = 0; i < CallersPerNode; ++i) {
      // Node 0 takes callers 0 to 59 and node 1 takes 60 to 119, so no caller is joined by both.
      const fixture::User* u = callers[node * CallersPerNode + i];
      ctx.hostUser.UserStamp = u->Stamp;
      ctx.hostUser.UserNumber = u->Number;
      // A new entry for each caller, so that nothing from the previous caller's join is carried
      // over.
      ctx.conferences.Entries = {EntryOf(c)};
      Conference& conf = ctx.conferences.Entries.front();
      OpenConferenceBase(ctx, conf);
      if (!JoinConference(ctx, conf)) return 1;
    }
    return 0;
  });
  ASSERT_EQ(codes, (std::vector<int>{0, 0}));

  std::string ctl = b.File(c.Dir + "\\USER_MSG.CTL");
  // A leading record and 120 callers. Had the 20 free records been passed over, the file would be
  // longer.
  ASSERT_EQ(ctl.size(), (1u + 2 * CallersPerNode) * UserMsgRecordSize);
  std::set<uint16_t> records;
  for (const fixture::User* u : callers) {
    b.ctx.hostUser.UserStamp = u->Stamp;
    b.ctx.hostUser.UserNumber = u->Number;
    Conference conf = EntryOf(c);
    OpenConferenceBase(b.ctx, conf);
    ASSERT_EQ(FindCallerPointer(b.ctx, conf), dos::Ok);
    EXPECT_EQ(conf.State, Joined) << u->Name;
    EXPECT_TRUE(records.insert(conf.UserMsgRecord).second) << u->Name << " shares a record";
    UserMsgEntry e;
    DecodeUserMsgEntry(reinterpret_cast<const uint8_t*>(ctl.data()) +
                           size_t{conf.UserMsgRecord} * UserMsgRecordSize,
                       e);
    EXPECT_EQ(e.Free, 0);
    EXPECT_EQ(e.UserNumber, u->Number);
  }
  EXPECT_EQ(records.size(), 2u * CallersPerNode);
  // With 120 different records, a lowest of 1 and a highest of 120 mean that no record between
  // them was left out.
  EXPECT_EQ(*records.begin(), 1);
  EXPECT_EQ(*records.rbegin(), 2 * CallersPerNode);
}

}  // namespace
}  // namespace kavel
