// Two nodes reading REP packets into the same conference at the same time.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "door/data/conference_table.h"
#include "door/data/control_file.h"
#include "door/records/text_helpers.h"
#include "tests/support/door_context.h"
#include "tests/support/two_nodes.h"
#include "tests/upload/reply_board.h"

namespace kavel::test {
namespace {

// Both nodes together add 160 messages to the three old ones, so the conference ends at number
// 163.
constexpr int RepliesPerNode = 80;

std::string SubjectOf(int node, int i) { return "Node " + std::to_string(node) + " #" + std::to_string(i); }

// One node's upload, in a child process with its own Context.
int UploadAsNode(ReplyBoard& shared, int node) {
  const char* names[] = {"John Doe", "Ann Lee"};
  kavel::test::DoorContext ctx;
  PointAtBoard(ctx, shared.board, [](std::string_view) {});
  ctx.session.SharingRetries = 2000;
  // Each node needs its own work directory, because both write a reply file with the same name.
  ctx.session.WorkDir = "C:\\NODE" + std::to_string(node) + ".WRK";
  ctx.config.BoardId = BoardId;
  ctx.session.CallerName = names[node];
  ctx.session.CallerToName = UpperText(names[node]);
  const fixture::User* u = shared.board.FindUser(names[node]);
  ctx.hostUser.UserStamp = u->Stamp;
  ctx.hostUser.UserNumber = u->Number;
  ctx.conferences.SysopConference = 9;
  // Conference 1 takes the replies. Conference 9 is the sysop's, and its message count is checked
  // at the end to show that no reply was diverted there.
  for (uint16_t n : {1, 9}) {
    Conference e;
    e.Number = n;
    e.Name = shared.board.FindConference(n)->Name;
    e.NetId = "LO";
    e.Directory = shared.board.FindConference(n)->Dir;
    e.State = kavel::Joined;
    e.ScanMode = 3;
    ctx.conferences.Entries.push_back(e);
    // The base is opened on the entry stored in the vector, since push_back has copied e and the
    // local object is discarded at the end of each pass.
    OpenConferenceBase(ctx, ctx.conferences.Entries.back());
  }
  std::vector<Reply> replies;
  for (int i = 0; i < RepliesPerNode; ++i) {
    Reply r;
    r.From = ctx.session.CallerToName;
    r.Subject = SubjectOf(node, i);
    // The references run 1, 2, 3, 1 and so on. Over 80 replies, messages 1 and 2 are each named 27
    // times and message 3 is named 26 times, per node.
    r.Reference = std::to_string(1 + i % 3);  // both nodes link into messages 1-3
    r.Lines = {"text of " + r.Subject, std::string(150, static_cast<char>('a' + node))};
    replies.push_back(r);
  }
  WriteFile(shared.Native(ctx.session.WorkDir + "\\TESTBBS.MSG"), ReplyFile(replies));
  // The child reports only through its exit code: 0 needs both a finished upload and all 80
  // replies counted. The parent expects 0 from both nodes.
  if (ReadReplies(ctx) != UploadOutcome::Done) return 1;
  return ctx.control.MsgsUploaded == RepliesPerNode ? 0 : 1;
}

TEST(TwoNodes, PostingRepPacketsAtOnceLosesAndDuplicatesNothing) {
  ReplyBoard b;
  auto& general = b.board.Conferences[0];
  for (int i = 0; i < 3; ++i) general.AddMessage("Sam Sysop", "All", "Old");
  b.Write();
  // Both directories must exist before the children start, as each child writes its reply file
  // there at once.
  std::filesystem::create_directories(b.Native("C:\\NODE0.WRK"));
  std::filesystem::create_directories(b.Native("C:\\NODE1.WRK"));

  EXPECT_EQ(RunTwoNodes([&](int node) { return UploadAsNode(b, node); }), (std::vector<int>{0, 0}));

  const uint16_t total = 3 + 2 * RepliesPerNode;
  ASSERT_EQ(b.High(1), total);
  // The file holds one 128-byte record more than there are messages, so 163 messages give 164 x
  // 128 = 20992 bytes. A larger or smaller file would mean a record appended twice or overwritten.
  EXPECT_EQ(b.File("C:\\GT\\CONF1\\MESSAGE.CTL").size(), (total + 1u) * 128u);
  std::map<std::string, int> seen;
  for (uint16_t n = 4; n <= total; ++n) {
    Posted p = b.Message(1, n);
    EXPECT_EQ(p.Header.Number, n);
    // Counting by subject exposes both errors: a lost reply stays at 0 and a doubled one reaches
    // 2.
    ++seen[p.Header.Subject];
    ASSERT_GE(p.Lines.size(), 3u) << n;
    // The text names its own subject, so a header joined to the other node's text would be caught
    // here.
    EXPECT_EQ(p.Lines[1], "text of " + p.Header.Subject) << n;
  }
  for (int node = 0; node < 2; ++node)
    for (int i = 0; i < RepliesPerNode; ++i)
      EXPECT_EQ(seen[SubjectOf(node, i)], 1) << SubjectOf(node, i);
  // Each old message got replies from both nodes: its three link slots are
  // all used and each holds a distinct reply.
  for (uint16_t n = 1; n <= 3; ++n) {
    MessageHeader h = b.Message(1, n).Header;
    EXPECT_NE(h.Replies[0], 0);
    EXPECT_NE(h.Replies[1], 0);
    EXPECT_NE(h.Replies[2], 0);
    EXPECT_NE(h.Replies[0], h.Replies[1]);
    EXPECT_NE(h.Replies[1], h.Replies[2]);
  }
  EXPECT_EQ(b.High(9), 0) << "nothing diverted";
}

}  // namespace
}  // namespace kavel::test
