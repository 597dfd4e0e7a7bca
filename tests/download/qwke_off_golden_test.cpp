// With QWKE off (no QE line, or any value but YES) the door must write
// exactly what it wrote before QWKE existed. Each board of the table is
// downloaded and then sent replies and a TODOOR.EXT that QWKE would read;
// every file of the board and the work directory afterwards is compared,
// by digest, with what the build before QWKE wrote from the same steps.
// When the packet or the posting changes on purpose, run the test to see
// the new digests and record them here.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "door/data/control_file.h"
#include "door/download/packet_builder.h"
#include "door/startup/door_config_file.h"
#include "door/upload/todoor_ext.h"
#include "tests/download/download_board.h"
#include "tests/upload/reply_board.h"

namespace kavel::test {
namespace {

namespace fs = std::filesystem;

const std::string LongName = "Bartholomew Featherstonehaughs";
const std::string LongSubject = "Agenda of the autumn swap meet";

uint64_t Fnv1a(const std::string& bytes) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

std::string Hex(uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

// Every file below `root` but the configuration the test varies, sorted by
// relative path, and what the screen showed: one line each with its
// digest; and the digest of those lines.
struct TreeDigest {
  std::string listing;
  std::string digest;
};
TreeDigest DigestTree(const std::string& root, const std::string& screen) {
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file() && e.path().filename() != "KAVEL.CNF")
      files.push_back(fs::relative(e.path(), root).string());
  std::sort(files.begin(), files.end());
  TreeDigest t;
  for (const std::string& f : files) t.listing += Hex(Fnv1a(ReadFile(root + "/" + f))) + "  " + f + "\n";
  t.listing += Hex(Fnv1a(screen)) + "  (screen)\n";
  t.digest = Hex(Fnv1a(t.listing));
  return t;
}

struct GoldenBoard {
  const char* name;
  std::function<void(DownloadBoard&)> build;  // the board, before Ready
  std::function<void(DownloadBoard&)> join;   // after Ready
  const char* afterDownload;
  const char* afterUpload;
};

void TwoConferences(DownloadBoard& b) {
  auto& general = b.board.AddConference(1, "General");
  general.AddMessage("Ann Lee", "All", "Board rules").Lines = {"Be kind.", "Thanks!"};
  general.AddMessage(LongName, "John Doe", LongSubject).Lines = {"Long fields."};
  auto& swap = b.board.AddConference(3, "Swap Shop");
  swap.AddMessage("Ann Lee", "\x15" + LongName, "[" + LongSubject).Lines = {"To everyone."};
  swap.AddMessage("Alexandra Montgomery-Bells", LongName, "Meeting notes for Thursday").Lines = {"26."};
  b.board.AddConference(6, "Trading Post").AddMessage("Ann Lee", "All", "Wanted").Lines = {"A modem."};
  b.board.AddConference(9, "Sysop");
  for (uint16_t n : {1, 3, 9}) b.board.AddJoin(n, "John Doe");
}

void JoinTwo(DownloadBoard& b) {
  b.Join(1);
  b.Join(3, 0, 2);
  b.Enter(6);
  b.Join(9);
}

const GoldenBoard Boards[] = {
    {"Plain", TwoConferences, JoinTwo, "313b3026035f9041", "2b2c6d4192df08c1"},
    {"SplitByLineLimit",
     [](DownloadBoard& b) {
       TwoConferences(b);
       b.board.FindConference(3)->NetId = "FN";
       auto& m = b.board.FindConference(3)->AddMessage(LongName, "All", LongSubject);
       for (int i = 1; i <= 40; ++i) m.Lines.push_back("Line " + std::to_string(i));
     },
     [](DownloadBoard& b) {
       JoinTwo(b);
       b.ctx.config.NetworkList = "FN ";
       b.ctx.config.MessageLength[1] = 15;
     },
     "3aa72af3182f07e6", "3d7f58d252bdd09d"},
    {"JoinedOnlyWithoutIndexes", TwoConferences,
     [](DownloadBoard& b) {
       JoinTwo(b);
       b.ctx.control.JoinedOnlyDat = true;
       b.ctx.control.SendNdx = false;
       b.ctx.conferences.Entries[1].ScanMode = 1;
     },
     "9f364ed412215448", "01f4ca183305ff8a"},
};

// Lines a QWKE reader would put at the top of replies, and a forged From.
std::vector<Reply> Replies() {
  Reply subject;
  subject.Conference = "3";
  subject.Subject = LongSubject.substr(0, 25);
  subject.Lines = {"Subject: " + LongSubject, "", "Hello."};
  Reply forged;
  forged.To = "ANN LEE";
  forged.Lines = {"From: Ann Lee", "To: " + LongName, "", "Body."};
  Reply lower;
  lower.Subject = "Lower case";
  lower.Lines = {"from:JOHN DOE", "Text."};
  return {subject, forged, lower};
}

const char* OffLines[] = {nullptr, "QE=NO", "QE=", "QE=Y", "QE=YESS", "QE= YES", "XQ=YES"};

class QwkeOffGolden : public ::testing::TestWithParam<GoldenBoard> {};

TEST_P(QwkeOffGolden, PacketAndPostedBasesAsBeforeQwke) {
  const GoldenBoard& g = GetParam();
  for (const char* line : OffLines) {
    SCOPED_TRACE(line ? line : "no QE line");
    DownloadBoard b;
    g.build(b);
    if (line) b.board.Door.Lines.push_back(line);
    b.Ready();
    MakeUserSettingsDir(b.ctx);
    // The warnings of the QE lines themselves are not what is compared
    // (and would read the board's clock): the log is off for them.
    b.ctx.session.Opt.LogEnabled = false;
    ReadDoorConfig(b.ctx);
    b.ctx.session.Opt.LogEnabled = true;
    b.ctx.config.BoardId = BoardId;
    b.ctx.conferences.SysopConference = 9;
    g.join(b);

    ASSERT_EQ(BuildPacket(b.ctx).Result, BuildResult::Ready);
    const TreeDigest download = DigestTree(b.tmp.path(), b.shown);
    EXPECT_EQ(download.digest, g.afterDownload) << download.listing;

    WriteFile(b.Native("C:\\KAVEL1.WRK\\" + std::string(BoardId) + ".MSG"), ReplyFile(Replies()));
    WriteFile(b.Native("C:\\KAVEL1.WRK\\TODOOR.EXT"), "AREA 6 a\r\nAREA 1 D\r\n");
    ASSERT_EQ(ReadReplies(b.ctx), UploadOutcome::Done);
    ReadToDoorExt(b.ctx);
    const TreeDigest upload = DigestTree(b.tmp.path(), b.shown);
    EXPECT_EQ(upload.digest, g.afterUpload) << upload.listing;
  }
}

INSTANTIATE_TEST_SUITE_P(Boards, QwkeOffGolden, ::testing::ValuesIn(Boards),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kavel::test
