/*
 * Starts the door with a range of argument lists and checks what startup leaves in the session and
 * in the launch. A test writes the host configuration, and where needed the environment or a drop
 * file, then calls Run and expects an empty optional back. Tests that run startup again call
 * NewContext in between, so that nothing checked stems from the earlier run. The option letters
 * are tested without a startup, by ApplyOptions on default Options.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <unistd.h>

#include "door/records/text_helpers.h"
#include "door/startup/command_line.h"
#include "platform/dos.h"
#include "tests/startup/startup_fixture.h"

namespace kavel::test {
namespace {

using CommandLineTest = StartupTest;

// Local time as minutes since midnight, so 9:05 gives 9 * 60 + 5 = 545; the largest, 23:59, is
// 1439 and fits 16 bits.
uint16_t MinuteNow() {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return static_cast<uint16_t>(t.tm_hour * 60 + t.tm_min);
}

TEST_F(CommandLineTest, LocalLogonNamesTheCallerOnTheCommandLine) {
  WriteHostConfig("");
  // Read before and after the run, because the clock may pass to a new minute while startup works;
  // the logon minute must equal one of the two readings.
  uint16_t before = MinuteNow();
  ASSERT_EQ(Run({".", "d:", "/ll:John", "Doe"}), std::nullopt) << output;
  uint16_t after = MinuteNow();
  const Session& s = ctx().session;
  EXPECT_EQ(s.CallerName, "JOHN Doe");  // the /LL: argument is upper-cased
  EXPECT_EQ(s.CallerKey, "JOHN DOE");
  EXPECT_TRUE(s.LocalSession);
  EXPECT_FALSE(s.HostStarted);
  EXPECT_FALSE(s.PrepackMode);
  EXPECT_TRUE(s.Authorities.empty());
  EXPECT_EQ(s.PortSpeed, 115200u);
  EXPECT_EQ(s.ConnectSpeed, 115200u);
  EXPECT_EQ(s.PortSpeedText, "115200");
  EXPECT_EQ(s.ConnectSpeedText, "115200");
  EXPECT_EQ(s.TimeLimit, 60);
  EXPECT_TRUE(s.CallerHasAnsi);
  EXPECT_EQ(launch.WorkDrive, "d:");
  EXPECT_TRUE(s.LogonMinute == before || s.LogonMinute == after) << s.LogonMinute;
  EXPECT_TRUE(output.empty()) << output;
}

TEST_F(CommandLineTest, CallerNameForms) {
  WriteHostConfig("");
  struct Case {
    std::vector<std::string> args;
    std::string name;
  };
  // A ";" in the second name's place means there is none, and the word after a second name is not
  // taken in. For the cut, "*", 20 letters and a blank make 22, so 8 letters of the second name
  // stay and 29 characters are left once "*" goes; without "*" it keeps 9 and the name has 30.
  const Case cases[] = {
      {{".", "C:", "/LL:sysop", ";"}, "SYSOP"},
      {{".", "C:", "/LL:sysop"}, "SYSOP"},
      {{".", "C:", "/LL:*sysop", "Smith"}, "SYSOP Smith"},
      // cut to 30 characters before the leading "*" goes
      {{".", "C:", "/LL:*ABCDEFGHIJKLMNOPQRST", "Uvwxyzabcdef"}, "ABCDEFGHIJKLMNOPQRST Uvwxyzab"},
      {{".", "C:", "/LL:ABCDEFGHIJKLMNOPQRST", "Uvwxyzabcdef"}, "ABCDEFGHIJKLMNOPQRST Uvwxyzabc"},
      {{".", "C:", "/PX:jane", "doe", "extra"}, "JANE doe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[2]);
    NewContext();
    ASSERT_EQ(Run(c.args), std::nullopt) << output;
    EXPECT_EQ(ctx().session.CallerName, c.name);
  }
}

TEST_F(CommandLineTest, PrepackRunsTakeTheirDirectoryBeforeHostConfig) {
  // TP and UP lines are both given, to show which source wins: the run's own directory comes from
  // its argument, the other one from the host's line.
  WriteHostConfig("TP C:\\GT\\OUT\nUP C:\\GT\\IN\nTP C:\\SECOND\n");
  ASSERT_EQ(Run({".", "C:", "/pd:John", "Doe", "/tmp/Packets"}), std::nullopt) << output;
  EXPECT_TRUE(ctx().session.PrepackMode);
  EXPECT_EQ(ctx().session.PrepackCommand, 'D');
  EXPECT_TRUE(ctx().session.LocalSession);
  EXPECT_EQ(ctx().session.DownloadDir, "/TMP/PACKETS");
  EXPECT_EQ(ctx().session.UploadDir, "C:\\GT\\IN");

  NewContext();
  // The ";" keeps the directory in fifth place for a caller with a one-word name.
  ASSERT_EQ(Run({".", "C:", "/PU:John", ";", "c:\\rep"}), std::nullopt) << output;
  EXPECT_TRUE(ctx().session.PrepackMode);
  EXPECT_EQ(ctx().session.PrepackCommand, 'U');
  EXPECT_EQ(ctx().session.CallerName, "JOHN");
  EXPECT_EQ(ctx().session.UploadDir, "C:\\REP");
  EXPECT_EQ(ctx().session.DownloadDir, "C:\\GT\\OUT");  // the first TP line
}

// A word after a prepack run's directory forces the run's packet format.
TEST_F(CommandLineTest, APrepackRunMayEndInItsPacketFormat) {
  // With no TP or UP line a run fills just the directory of its own direction; the directory check
  // below relies on that to pick the one to compare.
  WriteHostConfig("");
  struct Case {
    std::vector<std::string> args;
    std::optional<PacketFormat> format;
  } cases[] = {
      {{".", "C:", "/PD:John", "Doe", "c:\\out", "BW"}, PacketFormat::BlueWave},
      {{".", "C:", "/PU:John", ";", "c:\\in", "bw"}, PacketFormat::BlueWave},
      {{".", "C:", "/PD:John", "Doe", "c:\\out", "Qwk"}, PacketFormat::Qwk},
      {{".", "C:", "/PD:John", "Doe", "c:\\out"}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    NewContext();
    ASSERT_EQ(Run(c.args), std::nullopt) << output;
    EXPECT_EQ(launch.Caller.Format, c.format);
    EXPECT_EQ(ctx().session.ForcedFormat, c.format);
    EXPECT_EQ(ctx().session.UploadDir.empty() ? ctx().session.DownloadDir : ctx().session.UploadDir,
              UpperText(c.args[4]))
        << "the directory is still the fifth argument";
  }
}

// Whole Options values are compared, so a letter that also touched a second setting would fail
// here.
TEST_F(CommandLineTest, EachOptionLetterSwitchesItsOwnSetting) {
  struct Case {
    char letter;
    bool Options::*field;
  };
  const Case cases[] = {
      {'2', &Options::AnsiInLocal},       {'A', &Options::NewsForced},
      {'B', &Options::TimeBankAllowed},   {'C', &Options::NewsOnMeansNever},
      {'D', &Options::PrivacyNotices},    {'E', &Options::LongBankRates},
      {'F', &Options::FidoTag},           {'G', &Options::YmodemG},
      {'H', &Options::GoodbyeCommand},    {'I', &Options::NetStatusPrivate},
      {'L', &Options::TaggedFiles},       {'M', &Options::ZmodemMoreOption},
      {'N', &Options::NewFilesScan},      {'O', &Options::LogEnabled},
      {'P', &Options::HostLogFormat},     {'Q', &Options::QuietFatal},
      {'R', &Options::ReplyReferences},   {'S', &Options::SlowHandshake},
      {'U', &Options::ReadMessageDirectory}, {'V', &Options::NodelistCheck},
      {'W', &Options::JoinWelcome},       {'X', &Options::ExpressDupScan},
      {'Y', &Options::HostColours},       {'Z', &Options::DoorTagline},
  };
  for (const Case& c : cases) {
    for (char letter : {c.letter, static_cast<char>(std::tolower(c.letter))}) {
      SCOPED_TRACE(std::string(1, letter));
      Options expected;
      // Flips the default, whatever it is, as a letter means a change from the default and not
      // "on"; O, for one, turns the log off.
      expected.*c.field = !(expected.*c.field);
      Options opt;
      ApplyOptions(opt, std::string(1, letter));
      EXPECT_EQ(opt, expected);
      // A repeated letter still means "switched", not "switched back".
      Options twice;
      ApplyOptions(twice, std::string(2, letter));
      EXPECT_EQ(twice, expected);
    }
  }
  Options unchanged;
  // Characters with no setting are passed over without an error, which is why other tests can give
  // "." as the option word when they want the defaults.
  ApplyOptions(unchanged, ".1345679JKT!-");
  EXPECT_EQ(unchanged, Options{});
}

TEST_F(CommandLineTest, OptionsO2TurnOffLogAndLocalAnsi) {
  WriteHostConfig("HF 14\n");
  ASSERT_EQ(Run({"o2", "C:", "/LL:John", "Doe"}), std::nullopt) << output;
  const Session& s = ctx().session;
  EXPECT_FALSE(s.Opt.LogEnabled);
  EXPECT_FALSE(s.CallerHasAnsi);
  // Without ANSI no colour sequence reaches the caller.
  EXPECT_EQ(s.Colours.ColourKey, "");
  EXPECT_EQ(s.Colours.ColourReset, "");
  EXPECT_EQ(s.Colours.StatusAttr, 0x70);
  EXPECT_EQ(s.Prompts.MorePrompt, "More? [Y/n]: ");
}

TEST_F(CommandLineTest, EnvironmentAndDirectories) {
  WriteHostConfig("");
  SetEnv("COMSPEC", "c:\\command.com");
  SetEnv("PATH", "c:\\dos;c:\\util");
  ASSERT_EQ(Run({".", "C:", "/LL:John", "Doe"}), std::nullopt) << output;
  const Session& s = ctx().session;
  EXPECT_EQ(s.ShellPath, "C:\\COMMAND.COM");
  EXPECT_EQ(s.DosPath, "C:\\DOS;C:\\UTIL");
  EXPECT_EQ(s.HostDir, HostDir());
  EXPECT_EQ(s.StartDir, dos::GetCurrentDir());
  EXPECT_TRUE(s.ShareLoaded);

  // readlink writes no terminating zero, so the buffer starts zeroed and its last byte is held
  // back.
  char exe[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
  std::string program(exe);
  // The door's directory keeps its final slash: in /a/b/prog the last slash is at offset 4, and
  // the first 5 characters are /a/b/.
  EXPECT_EQ(s.DoorDir, program.substr(0, program.rfind('/') + 1));
}

// The launch the early phase returns: the caller as the command line or
// the drop file named them, the work drive as given, and GT.CNF's node and
// COM port with what DOS_COM<n> makes of it.
TEST_F(CommandLineTest, TheLaunchCarriesTheCallerTheNodeAndTheLine) {
  WriteHostConfig("CM 2\nLN 3\n");
  SetEnv("DOS_COM2", "telnet:stdio");
  ASSERT_EQ(Run({"2", "e:", "/LL:ann", "Lee"}), std::nullopt) << output;
  EXPECT_EQ(launch.Caller.Name, "ANN Lee");
  EXPECT_EQ(launch.Caller.Key, "ANN LEE");
  EXPECT_TRUE(launch.Caller.Local);
  EXPECT_FALSE(launch.Caller.HasAnsi);  // option 2
  EXPECT_FALSE(launch.Opt.AnsiInLocal);
  EXPECT_EQ(launch.WorkDrive, "e:");
  EXPECT_EQ(launch.Node, 3);
  EXPECT_EQ(launch.Line.Port, 2);
  EXPECT_EQ(launch.Line.Form.Kind, LineKind::Stdio);
  EXPECT_TRUE(launch.Line.Form.Telnet);
  EXPECT_FALSE(launch.Line.NameIsDefault);

  NewContext();
  // With the variable gone, the port gets a default device name; serial devices count from 0, so
  // COM2 is ttyS1. The host configuration written above still applies.
  SetEnv("DOS_COM2", std::nullopt);
  WriteDropFile("1 JOHN DOE SY 19200,2400 ANSI 1 90 45 9:05\r\n");
  // No caller is on the command line, so the drop file names them; of its speeds 19200,2400 the
  // second is the connect speed.
  ASSERT_EQ(Run({".", "C:"}), std::nullopt) << output;
  EXPECT_EQ(launch.Caller.Key, "JOHN DOE");
  EXPECT_FALSE(launch.Caller.Local);
  EXPECT_EQ(launch.Caller.ConnectSpeed, 2400u);
  EXPECT_FALSE(launch.Caller.Prepack);
  EXPECT_EQ(launch.Line.Name, "/dev/ttyS1");
  EXPECT_TRUE(launch.Line.NameIsDefault);
}

}  // namespace
}  // namespace kavel::test
