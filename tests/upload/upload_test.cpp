// REP uploads without a caller: the packet is copied from the upload
// directory, expanded by the stand-in its first byte names (ZIP, ARJ,
// LZH) in the work directory, and its message file handed to the reply
// reader; and every way this can fail.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "door/download/messages_dat.h"
#include "door/upload/rep_receive.h"
#include "tests/support/sending_board.h"
#include "tests/support/standin_run.h"

namespace kavel::test {
namespace {

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// A reply file of one public reply to All in conference 1, written by the
// caller.
std::string ReplyFile(const std::string& subject) {
  std::string file(QwkBlockSize, ' ');
  std::memcpy(file.data(), "NONAME", 6);
  QwkHeader h;
  h.Number = "1";
  h.Date = "12-22-26";
  h.Time = "13:00";
  h.To = "ALL";
  h.From = "JOHN DOE";
  h.Subject = subject;
  h.Blocks = "2";
  h.Conference = 1;
  std::string header(QwkBlockSize, ' ');
  EncodeQwkHeader(h, reinterpret_cast<uint8_t*>(header.data()));
  std::string text = "Posted from the REP packet.\xE3";
  text.resize(QwkBlockSize, ' ');
  return file + header + text;
}

enum class Kind { Zip, Arj, Lzh };

struct Upload : SendingTest {
  TempDir scratch;

  Upload() { board.Host.UploadDir = "C:\\UPLOADS"; }

  std::string Archive(Kind kind, const std::vector<Member>& members) {
    switch (kind) {
      case Kind::Zip: return MakeZip(members);
      case Kind::Lzh: return MakeLzh(members);
      case Kind::Arj: return MakeArj(scratch.path(), members);
    }
    return {};
  }
  void PutRep(const std::string& bytes) { board.AddFile("C:\\UPLOADS\\NONAME.REP", bytes); }
  size_t GeneralMessages() const {
    return ReadFile(board.Native(board.Conferences.front().Dir + "\\MESSAGE.CTL")).size() / 128 - 1;
  }
  std::optional<int> UploadNow() {
    return Run([](Context& c) { UploadPacket(c, true); });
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
    const size_t before = GeneralMessages();

    ASSERT_EQ(UploadNow(), std::nullopt) << shown;

    EXPECT_TRUE(Has(shown, "Expanding REP packet...")) << shown;
    EXPECT_FALSE(Has(shown, "Decompression program exited")) << shown;
    EXPECT_FALSE(Has(shown, "contains no")) << shown;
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
    PutRep(Archive(kind, {{"../x", "climbed"},
                          {outside, "absolute"},
                          {"NONAME.MSG", ReplyFile("Escapes")}}));
    WriteBoard();
    ASSERT_TRUE(Start({".", "D:", "/PU:John", "Doe", "C:\\UPLOADS"}));
    (void)UploadNow();
    EXPECT_FALSE(Exists(work / "x")) << shown;
    EXPECT_FALSE(Exists(work / "X"));
    EXPECT_FALSE(Exists(outside));
    EXPECT_FALSE(Exists(WorkDir() + "/x"));
    for (const std::string& name : FileNames(work.path())) ADD_FAILURE() << "beside the work directory: " << name;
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
    if (!c.rep) std::remove(board.Native("C:\\UPLOADS\\NONAME.REP").c_str());
    ASSERT_TRUE(Start({".", "D:", "/PU:John", "Doe", "C:\\UPLOADS"}));
    ctx().control.Archiver = c.archiver;
    if (c.withoutLha) ctx().session.LhaPath.clear();
    const std::string logBefore = Log();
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
