// What a Blue Wave reply packet asks besides replies: the offline
// configuration's area list as joins and drops (OLC, or PDQ without an
// OLC), and file requests answered from the files database.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "door/upload/bluewave_config.h"
#include "door/upload/bluewave_replies.h"
#include "tests/upload/bluewave_packet.h"
#include "tests/support/control_board.h"

namespace kavel::test {
namespace {

// The control board: the caller joined 1 General, 4 Quiet (skipped) and
// 9 Sysop, not 2 Tech, and waits for approval in 3 Closed.
struct ConfigBoard : ControlBoard {
  ConfigBoard() {
    ctx.session.CallerName = "John Doe";
    ctx.session.CallerKey = ctx.session.CallerToName = "JOHN DOE";
    Write();
  }
  void Put(const std::string& name, const std::string& bytes) {
    WriteFile(Native("C:\\KAVEL1.WRK\\" + name), bytes);
  }
  // A packet with a header and no replies. Whatever a test then sees change comes from the
  // configuration file beside it.
  void PutEmptyUpl() { Put("TESTBBS.UPL", bw::UplFile(ReplyHeader(), {})); }
  UploadOutcome Read() {
    // The screen text is emptied first, so Shown looks only at what this reading printed.
    shown.clear();
    return ReadBlueWaveReplies(ctx, nullptr);
  }
  uint16_t High(uint16_t number) {
    OpenConferenceBase(ctx, Conf(number));
    return Conf(number).High;
  }
  // The order is conferences 1, 2, 3, 4 and 9, and lists of expected states must follow it.
  std::vector<uint8_t> States() { return {Conf(1).State, Conf(2).State, Conf(3).State, Conf(4).State, Conf(9).State}; }
};

// With changes set to false the AreaChanges line is left out. The area list is still there, but
// then it must not alter any conference.
std::string Olc(const std::string& areas, bool changes = true) {
  return "[Global Mail Host Configuration]\r\n" + std::string(changes ? "AreaChanges = ON\r\n" : "") + "\r\n" + areas;
}

TEST(BlueWaveConfig, TheAreaListBecomesTheJoinsAfterTheReplies) {
  ConfigBoard b;
  // A reply into Quiet, which the same packet drops: posted, then dropped.
  b.Put("00000.MSG", "Goodbye.\r\n");
  b.Put("TESTBBS.UPL", bw::UplFile(ReplyHeader(), {ReplyRecord("QUIET", "00000.MSG", "Last word")}));
  // The list leaves out QUIET, adds tech and names an area the board doesn't have. File name, area
  // names and scan values come in mixed case, and spaces around the equals sign are optional.
  b.Put("testbbs.olc", Olc("[General]\r\nScan = PERSONLY\r\n\r\n[SYSOP]\r\nScan = ALL\r\n\r\n"
                           "[tech]\r\nScan=Pers+All\r\n\r\n[NOWHERE]\r\nScan = ALL\r\n"));
  const uint16_t quietBefore = b.High(4);

  EXPECT_EQ(b.Read(), UploadOutcome::Done);
  // The count in Quiet rises by one although the conference ends up dropped, which shows the
  // replies were posted before the list was applied.
  EXPECT_EQ(b.High(4), quietBefore + 1) << b.shown;
  EXPECT_EQ(b.States(), (std::vector<uint8_t>{Joined, Joined, JoinPending, NotJoined, Joined}))
      << "a join waiting for approval is no subscription the reader knows of";
  // The scan values map to PERSONLY 1, Pers+All 2 and ALL 3. Tech gets its value in the same
  // reading that joins it.
  EXPECT_EQ(b.Conf(1).ScanMode, 1);
  EXPECT_EQ(b.Conf(2).ScanMode, 2);
  EXPECT_EQ(b.Conf(9).ScanMode, 3);
  EXPECT_EQ(b.HostRecord(2).UserStamp, b.ctx.hostUser.UserStamp) << "joined in the host's files";
  EXPECT_TRUE(b.Shown("Joined conference (2) Tech")) << b.shown;
  EXPECT_TRUE(b.Shown("Unjoined conference (4) Quiet")) << b.shown;
  EXPECT_TRUE(b.Shown("SORRY: Area [NOWHERE] of your offline configuration does not exist")) << b.shown;
  EXPECT_NE(b.Log().find("Offline configuration [TESTBBS.OLC]: 4 areas kept"), std::string::npos) << b.Log();
  EXPECT_FALSE(std::filesystem::exists(b.Native("C:\\KAVEL1.WRK\\testbbs.olc"))) << "read once";
}

TEST(BlueWaveConfig, ConfigurationsThatChangeNothing) {
  struct Case {
    const char* name;
    std::string file, bytes;
    std::string shown;  // empty: nothing to say
  } cases[] = {
      {"no area changes", "TESTBBS.OLC", Olc("[GENERAL]\r\nScan = ALL\r\n", false), ""},
      {"only other boards' areas", "TESTBBS.OLC", Olc("[FIDO_CHAT]\r\nScan = ALL\r\n"),
       "WARNING: Your offline configuration names none of this board's areas -- your conferences are left as they were"},
      {"a torn PDQ", "TESTBBS.PDQ", std::string(300, '\0'),
       "WARNING: TESTBBS.PDQ is damaged -- your conferences are left as they were"},
      {"a PDQ without area changes", "TESTBBS.PDQ", bw::PdqFile(bw::Pdq{}, {"GENERAL"}), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigBoard b;
    b.PutEmptyUpl();
    b.Put(c.file, c.bytes);
    // The states are taken before the reading and compared after it, so the test holds for
    // whatever the board starts with. The reading must end as Done even when the configuration is
    // damaged.
    const std::vector<uint8_t> before = b.States();
    EXPECT_EQ(b.Read(), UploadOutcome::Done);
    EXPECT_EQ(b.States(), before) << b.shown;
    if (!c.shown.empty()) {
      EXPECT_TRUE(b.Shown(c.shown)) << b.shown;
    }
    EXPECT_FALSE(b.Shown("Received a dummy packet")) << "a configuration is something";
  }
}

TEST(BlueWaveConfig, APdqIsReadOnlyWithoutAnOlc) {
  bw::Pdq changes;
  // With this flag the PDQ's list is applied. The default Pdq in the test above leaves it unset
  // and changes nothing.
  changes.Flags = 0x04;
  struct Case {
    const char* name;
    bool withOlc;
    uint8_t quiet;
  } cases[] = {{"PDQ alone", false, NotJoined}, {"OLC beside it wins", true, Joined}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigBoard b;
    b.PutEmptyUpl();
    // The two lists differ in QUIET alone, so the state of conference 4 tells which was followed:
    // dropped means the PDQ, still joined means the OLC. The PDQ is removed in both cases, even
    // when it was passed over.
    b.Put("TESTBBS.PDQ", bw::PdqFile(changes, {"GENERAL", "SYSOP"}));
    if (c.withOlc) b.Put("TESTBBS.OLC", bw::MultiMailOlc({"GENERAL", "QUIET", "SYSOP"}));
    EXPECT_EQ(b.Read(), UploadOutcome::Done);
    EXPECT_EQ(b.Conf(4).State, c.quiet) << b.shown;
    EXPECT_EQ(b.Conf(1).State, Joined);
    EXPECT_FALSE(std::filesystem::exists(b.Native("C:\\KAVEL1.WRK\\TESTBBS.PDQ")));
  }
}

// A packet that only changed subscriptions may come without a UPL.
TEST(BlueWaveConfig, AnOlcWithoutAUplIsApplied) {
  ConfigBoard b;
  b.Put("TESTBBS.OLC", bw::MultiMailOlc({"GENERAL", "SYSOP"}));
  EXPECT_EQ(b.Read(), UploadOutcome::Done);
  EXPECT_EQ(b.Conf(4).State, NotJoined) << b.shown;
}

class BlueWaveFileRequests : public ::testing::Test, public ControlBoard {
 protected:
  void SetUp() override {
    // The entries must be in place before Write, which puts the board's files on disk. Their
    // numbers come back at the start of the lines in the tag list.
    board.DatabaseFiles = {
        {"README.TXT", "C:\\FILES\\TEXT\\", 1234567, 7, 200},
        {"GAMES.ZIP", "C:\\FILES\\GAMES\\", 98765432, 0, 1},
    };
    Write();
  }
  void Request(const std::vector<std::string>& names) {
    WriteFile(Native("C:\\KAVEL1.WRK\\TESTBBS.REQ"), bw::ReqFile(names));
    shown.clear();
    AnswerFileRequests(ctx);
  }
  // A missing list reads as empty, so a test can compare with "" when nothing was tagged.
  std::string TagList() const {
    const std::string path = Native(board.HostDir + "\\GT_TAG.LST");
    return std::filesystem::exists(path) ? ReadFile(path) : "";
  }
};

TEST_F(BlueWaveFileRequests, FilesOfTheDatabaseAreTaggedAndOthersAnswered) {
  // Four names, six more and a last one make eleven. The limit of ten counts names asked for, not
  // files served: only two of the first ten are tagged, yet the eleventh is refused although its
  // file is in the database.
  std::vector<std::string> names = {"readme.txt", "*.ZIP", "NOPE.ZIP", "GAMES.ZIP"};
  for (int i = 0; i < 6; ++i) names.push_back("MORE" + std::to_string(i) + ".ZIP");
  names.push_back("README.TXT");  // the eleventh
  Request(names);
  // Each line has the number filled up to eight digits with zeros, then the full path: 1234567
  // becomes 01234567. The name typed as readme.txt is found all the same and written as the
  // database has it.
  EXPECT_EQ(TagList(), "01234567 C:\\FILES\\TEXT\\README.TXT\r\n98765432 C:\\FILES\\GAMES\\GAMES.ZIP\r\n");
  const std::string log = Log();
  for (const char* refused : {"File request [*.ZIP] not served: wildcards are not served",
                              "File request [NOPE.ZIP] not served: it is not in the board's files database",
                              "File request [README.TXT] not served: no more than 10 files a packet"}) {
    // Every refusal is told twice, to the caller on the screen after SORRY: and to the sysop in
    // the log.
    EXPECT_TRUE(Shown(std::string("SORRY: ") + refused)) << shown;
    EXPECT_NE(log.find(refused), std::string::npos) << log;
  }
  EXPECT_TRUE(Shown("Adding file [GAMES.ZIP] to tagged file list")) << shown;
  EXPECT_NE(log.find("File request [README.TXT] to the tagged file list"), std::string::npos) << log;
}

TEST_F(BlueWaveFileRequests, NoneServedWhenTheBoardDoesNotAllowDownloads) {
  ctx.session.Opt.TaggedFiles = false;
  Request({"README.TXT"});
  EXPECT_TRUE(Shown("SORRY: File request [README.TXT] not served: the Sysop has not authorised BBS file downloads"))
      << shown;
  EXPECT_EQ(TagList(), "");

  // Downloads are allowed again, so the second half can fail only because of the file. It is
  // written directly, since Request would build whole entries.
  ctx.session.Opt.TaggedFiles = true;
  WriteFile(Native("C:\\KAVEL1.WRK\\TESTBBS.REQ"), "README.TXT");  // not a whole entry
  shown.clear();
  AnswerFileRequests(ctx);
  EXPECT_TRUE(Shown("WARNING: TESTBBS.REQ is damaged -- no files requested")) << shown;
  EXPECT_EQ(TagList(), "");
}

}  // namespace
}  // namespace kavel::test
