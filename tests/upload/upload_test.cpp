// REP uploads without a caller: the packet is copied from the upload
// directory, expanded by the stand-in its first byte names (ZIP, ARJ,
// LZH) in the work directory, and its message file handed to the reply
// reader; and every way this can fail.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "door/core/fatal_error.h"
#include "door/startup/log_off.h"
#include "door/upload/rep_receive.h"
#include "tests/support/sending_board.h"
#include "tests/support/standin_run.h"

namespace kavel::test {
namespace {

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

enum class Kind { Zip, Arj, Lzh };

// Prepares packets, starts the door on a board written to disk and runs uploads in it. The upload
// directory is set in the constructor, before any test writes the board.
struct Upload : SendingTest {
  TempDir scratch;

  Upload() { board.Host.UploadDir = "C:\\UPLOADS"; }

  // The same members can be packed in each format, so one test body serves all three archivers.
  // Only the ARJ builder needs a directory to work in.
  std::string Archive(Kind kind, const std::vector<Member>& members) {
    switch (kind) {
      case Kind::Zip: return MakeZip(members);
      case Kind::Lzh: return MakeLzh(members);
      case Kind::Arj: return MakeArj(scratch.path(), members);
    }
    return {};
  }
  // This only adds the packet to the board's list of files, so it has to come before WriteBoard.
  void PutRep(const std::string& bytes) { board.AddFile("C:\\UPLOADS\\NONAME.REP", bytes); }
  size_t GeneralMessages() const {
    // The first 128-byte record is not a message: a file of 384 bytes holds two.
    return ReadFile(board.Native(board.Conferences.front().Dir + "\\MESSAGE.CTL")).size() / 128 - 1;
  }
  std::optional<int> UploadNow() {
    // An empty result means that UploadPacket returned normally. A value means the call ended
    // inside it, as after a fatal error.
    return Run([](Context& c) { static_cast<void>(UploadPacket(c)); });
  }
};

TEST_F(Upload, EveryArchiverExpandsTheRepAndTheReplyIsPosted) {
  for (Kind kind : {Kind::Zip, Kind::Arj, Kind::Lzh}) {
    SCOPED_TRACE(static_cast<int>(kind));
    PutRep(Archive(kind, {{"NONAME.MSG", ReplyFile("Reply by archive")}, {"HELLO.TXT", "new\r\n"}}));
    WriteBoard();
    ASSERT_TRUE(Start({".", "D:", "/PU:John", "Doe", "C:\\UPLOADS"}));
    // An earlier upload's file of the same name is overwritten, not asked about.
    WriteFile(WorkDir() + "/HELLO.TXT", "old\r\n");
    // The count is taken after WriteBoard, which sets up the board again on each pass.
    const size_t before = GeneralMessages();

    ASSERT_EQ(UploadNow(), std::nullopt) << shown;

    EXPECT_TRUE(Has(shown, "Expanding REP packet...")) << shown;
    EXPECT_FALSE(Has(shown, "Decompression program exited")) << shown;
    EXPECT_FALSE(Has(shown, "contains no")) << shown;
    // The upper-case name is tried first. If the archiver wrote a new hello.txt beside the old
    // HELLO.TXT, the old text would be read and the check would fail.
    const std::string hello = Exists(WorkDir() + "/HELLO.TXT") ? WorkDir() + "/HELLO.TXT" : WorkDir() + "/hello.txt";
    EXPECT_EQ(ReadFile(hello), "new\r\n");
    EXPECT_EQ(GeneralMessages(), before + 1) << shown;
    std::string log = Log();
    EXPECT_TRUE(Has(log, "U)pload")) << log;
    EXPECT_TRUE(Has(log, "Received " + std::to_string(ReadFile(board.Native("C:\\UPLOADS\\NONAME.REP")).size()) +
                             " bytes of [NONAME.REP]"))
        << log;
    EXPECT_FALSE(Has(log, " cps")) << "a copy has no speed";
    shown.clear();
  }
}

TEST_F(Upload, AZipPacketIsUnzippedWhateverTheCallersArchiver) {
  PutRep(MakeZip({{"NONAME.MSG", ReplyFile("Zipped")}}));
  WriteBoard();
  ASSERT_TRUE(Start({".", "D:", "/PU:John", "Doe", "C:\\UPLOADS"}));
  // The caller's archiver is set to another format and the ARJ and LHA paths are emptied. The
  // upload can then succeed only if the packet's own bytes choose the unzip program.
  ctx().control.Archiver = 'A';
  ctx().session.ArjPath.clear();
  ctx().session.LhaPath.clear();
  const size_t before = GeneralMessages();
  ASSERT_EQ(UploadNow(), std::nullopt) << shown;
  EXPECT_FALSE(Has(shown, "SORRY")) << shown;
  EXPECT_EQ(GeneralMessages(), before + 1);
}

TEST_F(Upload, MembersThatEscapeTheWorkDirectoryAreNotWritten) {
  const std::string outside = root / "outside";
  for (Kind kind : {Kind::Zip, Kind::Arj, Kind::Lzh}) {
    SCOPED_TRACE(static_cast<int>(kind));
    // One member climbs out with a relative path and one names an absolute path, while the
    // ordinary message file follows them in the same packet.
    PutRep(Archive(kind, {{"../x", "climbed"},
                          {outside, "absolute"},
                          {"NONAME.MSG", ReplyFile("Escapes")}}));
    WriteBoard();
    ASSERT_TRUE(Start({".", "D:", "/PU:John", "Doe", "C:\\UPLOADS"}));
    (void)UploadNow();
    // The upload's result is ignored above, because an archiver may skip the bad members or give
    // up altogether. What counts is where files land.
    EXPECT_FALSE(Exists(work / "x")) << shown;
    EXPECT_FALSE(Exists(work / "X"));
    EXPECT_FALSE(Exists(outside));
    EXPECT_FALSE(Exists(WorkDir() + "/x"));
    // This sweep also catches a member written beside the work directory under a name the checks
    // above did not foresee.
    for (const std::string& name : FileNames(work.path()))
      if (name != "KAVEL2.LCK") ADD_FAILURE() << "beside the work directory: " << name;  // but the node's lock
    shown.clear();
  }
}

// The end of an upload (counter, time bank) for the replies posted,
// whether the upload ran to its end or the call ended in the middle of it;
// log-off counts an upload once.
TEST_F(Upload, RepliesPostedAreCountedOnceHoweverTheUploadEnds) {
  struct Case {
    const char* name;
    bool baseLost;  // the third reply's base cannot be opened: a fatal error
  } cases[] = {{"fatal error after two replies", true}, {"upload to its end, then log-off", false}};
  board.AddConference(3, "Tech");
  // The caller must be joined to conference 3, where the third reply goes in the first case.
  // Credits start at 10 and the upload counter at 5 in both cases, since the board is written anew
  // each time.
  board.AddJoin(3, CallerFullName, 0);
  board.FindUser(CallerFullName)->BankCredits = 10;
  board.DoorUsers.front().MsgsUploaded = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint16_t third = c.baseLost ? 3 : 1;
    PutRep(MakeZip({{"NONAME.MSG", ReplyPacketFile({{1, "First"}, {1, "Second"}, {third, "Third"}})}}));
    WriteBoard();
    ASSERT_TRUE(Start({".", "D:", "/PU:John", "Doe", "C:\\UPLOADS"}));
    TimeBankRates& bank = ctx().session.TimeBank;
    bank.BankOn = true;
    bank.DepositPerReply = 150;  // 1.5 credits a reply
    // The cap lies far above the 3 and 5 credits earned here, so it does not affect the sums.
    bank.DepositCap = 100;
    const std::string blocked = c.baseLost ? BlockMessageBase(3) : "";
    const size_t before = GeneralMessages();

    std::optional<int> ended = UploadNow();
    if (c.baseLost) {
      ASSERT_NE(ended, std::nullopt) << shown;
      EXPECT_TRUE(Has(shown, "Fatal Error: I/O error [")) << shown;
    } else {
      ASSERT_EQ(ended, std::nullopt) << shown;
      // Log-off runs after an upload that has already been counted. Counting it again would take
      // the counter from 8 to 11 and pay the credits twice.
      ASSERT_NE(Run([](Context& ctx) { throw DoorExit{LogOff(ctx, 'Q')}; }), std::nullopt);
    }
    const size_t posted = c.baseLost ? 2 : 3;
    EXPECT_EQ(GeneralMessages(), before + posted);
    EXPECT_EQ(ControlRecordOnDisk().MsgsUploaded, static_cast<int32_t>(5 + posted));
    // Two replies give 350 div 100 = 3 and three give 500 div 100 = 5, so a half credit is rounded
    // up. The balance ends at 13 or 15.
    const uint16_t credit = c.baseLost ? 3 : 5;  // (posted x 150 + 50) div 100
    EXPECT_EQ(HostUserOnDisk().BankCredits, 10 + credit);
    EXPECT_EQ(HostUserOnDisk().BankDeposits, credit);
    EXPECT_TRUE(Has(shown, "Depositing " + std::to_string(credit) + " credits into time bank account")) << shown;
    shown.clear();
    // The block is a directory in the message base's way, and it is removed so the next case can
    // write its board.
    if (c.baseLost) rmdir(blocked.c_str());
  }
}

// A REP that would fill the shared work drive (here past a limit of 1 MB)
// is not expanded: nothing of it stays in the work directory, nothing is
// posted and the door reports the failed expansion.
TEST_F(Upload, ARepPastTheExpansionLimitIsNotExpanded) {
  SetEnv("KAVEL_MAX_EXPAND_MB", "1");
  // One byte more than 1 MB makes this member exceed the limit by itself, whatever the size of the
  // message file.
  const std::string zeros(1024 * 1024 + 1, '\0');
  for (Kind kind : {Kind::Zip, Kind::Arj, Kind::Lzh}) {
    SCOPED_TRACE(static_cast<int>(kind));
    // The message file comes first and is valid by itself, so an expansion stopped halfway could
    // leave it behind to be posted.
    PutRep(Archive(kind, {{"NONAME.MSG", ReplyFile("Bomb")}, {"ZEROS.BIN", zeros}}));
    WriteBoard();
    ASSERT_TRUE(Start({".", "D:", "/PU:John", "Doe", "C:\\UPLOADS"}));
    const size_t before = GeneralMessages();
    // The log keeps growing, so its earlier text is cut off and an error from a previous format
    // cannot satisfy the check.
    const std::string logBefore = Log();
    ASSERT_EQ(UploadNow(), std::nullopt) << shown;
    EXPECT_TRUE(Has(shown, "Decompression program exited with errorlevel 50")) << shown;
    EXPECT_TRUE(Has(Log().substr(logBefore.size()), "Error [50] executing [")) << Log();
    EXPECT_EQ(GeneralMessages(), before);
    // The copied packet may stay, but neither of its members may.
    EXPECT_EQ(FileNames(WorkDir()), std::vector<std::string>{"NONAME.REP"});
    shown.clear();
  }
}

TEST_F(Upload, Failures) {
  struct Case {
    const char* name;
    std::optional<std::string> rep;  // none: no packet at all
    char archiver;
    bool withoutLha;
    std::vector<std::string> shownTexts;
    std::vector<std::string> logged;
    std::vector<std::string> notLogged;
  } cases[] = {
      {"no packet", std::nullopt, 'Z', false, {"WARNING: NONAME.REP file upload failed"}, {}, {"Error ["}},
      {"no message file", MakeZip({{"OTHER.TXT", "x"}}), 'Z', false,
       {"Your uploaded packet contains no NONAME.MSG"}, {"No [NONAME.MSG] in REP packet"}, {"Error ["}},
      {"damaged zip", std::string("PK\x03\x04 this is not a zip archive at all"), 'A', false,
       {"Decompression program exited with errorlevel "}, {"] executing [ARJ]"}, {"No [NONAME.MSG]"}},
      {"lzh without lha", MakeLzh({{"NONAME.MSG", ReplyFile("LZH")}}), 'Z', true,
       {"SORRY: Your REP packet cannot be un-LZH'ed", "Your uploaded packet contains no NONAME.MSG"},
       {"Un LZH failure", "No [NONAME.MSG] in REP packet"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    board.Files.clear();
    if (c.rep) PutRep(*c.rep);
    WriteBoard();
    // Clearing the board's list does not delete a file already on disk. For the case without a
    // packet it is removed here, and it does not matter if there was none.
    if (!c.rep) std::remove(board.Native("C:\\UPLOADS\\NONAME.REP").c_str());
    ASSERT_TRUE(Start({".", "D:", "/PU:John", "Doe", "C:\\UPLOADS"}));
    // Archiver and LHA path are changed after Start, which sets up the context. In the damaged zip
    // case the log line names ARJ, the caller's archiver, although the packet begins like a zip.
    ctx().control.Archiver = c.archiver;
    if (c.withoutLha) ctx().session.LhaPath.clear();
    const std::string logBefore = Log();
    // None of these failures ends the call: each is reported and UploadPacket returns normally.
    ASSERT_EQ(UploadNow(), std::nullopt) << shown;
    const std::string log = Log().substr(logBefore.size());
    for (const auto& t : c.shownTexts) EXPECT_TRUE(Has(shown, t)) << t << "\n" << shown;
    for (const auto& t : c.logged) EXPECT_TRUE(Has(log, t)) << t << "\n" << log;
    for (const auto& t : c.notLogged) EXPECT_FALSE(Has(log, t)) << t << "\n" << log;
    shown.clear();
  }
}

}  // namespace
}  // namespace kavel::test
