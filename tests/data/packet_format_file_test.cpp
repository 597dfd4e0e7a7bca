// The caller's packet format: kept in KAVELUSR\<stamp>.FMT beside the
// caller's records, which keep their bytes; QWK when there is no file;
// read at start-up; a prepack run's command line forces its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "door/core/fatal_error.h"
#include "door/data/file_access.h"
#include "door/data/packet_format_file.h"
#include "door/records/text_helpers.h"
#include "tests/support/sending_board.h"

namespace kavel::test {
namespace {

// The board's files are written in the constructor, before a test body calls Start.
class PacketFormatFileTest : public SendingTest {
 public:
  PacketFormatFileTest() { WriteBoard(); }
  // This path and the settings path are named after the caller's stamp, so ask for them only once
  // Start has set up the context.
  std::string FormatFile() { return board.Native(PacketFormatPath(ctx())); }
  std::string SettingsFile() { return board.Native(DataFilePath(ctx(), "", KindUserSettings)); }
  bool Set(PacketFormat format) {
    // Run gives back an empty optional when the call finishes normally, and a value when a fatal
    // error ends it, so true means the format was set.
    return !Run([format](Context& c) { SetPacketFormat(c, format); }).has_value();
  }
};

// The first name is joined to the switch and the last name follows as an argument of its own.
const std::vector<std::string> LocalLogon = {".", "D:", "/LL:John", "Doe"};

TEST_F(PacketFormatFileTest, AChoiceIsKeptBesideTheCallersRecordsAndReadAtStartUp) {
  ASSERT_TRUE(Start(LocalLogon));
  EXPECT_EQ(PacketFormatOf(ctx()), PacketFormat::Qwk) << "a caller who never chose";
  EXPECT_FALSE(Exists(FormatFile()));
  // Choosing what is stored already writes nothing.
  ASSERT_TRUE(Set(PacketFormat::Qwk));
  EXPECT_FALSE(Exists(FormatFile()));

  const std::string control = ControlFileBytes();
  // A missing settings file counts as empty text both here and after the change, so the comparison
  // works whether or not the caller has one.
  const std::string settings = Exists(SettingsFile()) ? ReadFile(SettingsFile()) : "";
  ASSERT_TRUE(Set(PacketFormat::BlueWave)) << shown;
  EXPECT_EQ(ReadFile(FormatFile()), "BW\r\n");
  EXPECT_EQ(PacketFormatOf(ctx()), PacketFormat::BlueWave);
  EXPECT_EQ(ControlFileBytes(), control) << "KAVEL.CTL keeps its bytes";
  EXPECT_EQ(Exists(SettingsFile()) ? ReadFile(SettingsFile()) : "", settings);
  EXPECT_FALSE(Exists(ChangeExtension(FormatFile(), ".F2"))) << "no copy of node 2 is left beside it";

  ASSERT_TRUE(Start(LocalLogon));
  EXPECT_EQ(CallerPacketFormat(ctx()), PacketFormat::BlueWave) << "the next call reads it";
  ASSERT_TRUE(Set(PacketFormat::Qwk));
  EXPECT_EQ(ReadFile(FormatFile()), "QWK\r\n");
  ASSERT_TRUE(Start(LocalLogon));
  EXPECT_EQ(PacketFormatOf(ctx()), PacketFormat::Qwk);
}

TEST_F(PacketFormatFileTest, APrepackRunsWordOverridesTheCallersChoiceForThatRunOnly) {
  ASSERT_TRUE(Start(LocalLogon));
  ASSERT_TRUE(Set(PacketFormat::BlueWave));
  // The format word is matched in any case, as qwk, QWK and Bw show. The last row has no word and
  // falls back to the stored choice, Blue Wave.
  struct Case {
    std::vector<std::string> args;
    PacketFormat used;
  } cases[] = {
      {{".", "D:", "/PD:John", "Doe", "C:\\OUT", "qwk"}, PacketFormat::Qwk},
      {{".", "D:", "/PU:John", "Doe", "C:\\IN", "QWK"}, PacketFormat::Qwk},
      {{".", "D:", "/PD:John", "Doe", "C:\\OUT", "Bw"}, PacketFormat::BlueWave},
      {{".", "D:", "/PD:John", "Doe", "C:\\OUT"}, PacketFormat::BlueWave},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    ASSERT_TRUE(Start(c.args));
    // PacketFormatOf is the format this run uses, CallerPacketFormat the stored choice. In the
    // first row they differ: Qwk against BlueWave.
    EXPECT_EQ(PacketFormatOf(ctx()), c.used);
    EXPECT_EQ(CallerPacketFormat(ctx()), PacketFormat::BlueWave);
  }
  EXPECT_EQ(ReadFile(FormatFile()), "BW\r\n") << "a forced run stores nothing";
}

TEST_F(PacketFormatFileTest, AFileThatNamesNoFormatReadsAsQwkAndIsLogged) {
  ASSERT_TRUE(Start(LocalLogon));
  // Written after a first Start, which supplies the path; the second Start then reads it.
  WriteFile(FormatFile(), "ZIPMAIL\r\n");
  ASSERT_TRUE(Start(LocalLogon));
  EXPECT_EQ(PacketFormatOf(ctx()), PacketFormat::Qwk);
  EXPECT_NE(Log().find("Unknown packet format [ZIPMAIL] in ["), std::string::npos) << Log();
}

TEST_F(PacketFormatFileTest, AChoiceThatCannotBeWrittenIsAFatalError) {
  ASSERT_TRUE(Start(LocalLogon));
  // A directory in the file's place makes the write fail even for root, whom file permissions
  // would not stop.
  ASSERT_EQ(mkdir(FormatFile().c_str(), 0755), 0);
  // The choice must differ from the current one: setting Qwk here would write nothing and so meet
  // no error.
  EXPECT_NE(Run([](Context& c) { SetPacketFormat(c, PacketFormat::BlueWave); }), std::nullopt);
  EXPECT_NE(shown.find("Fatal Error: "), std::string::npos) << shown;
}

}  // namespace
}  // namespace kavel::test
