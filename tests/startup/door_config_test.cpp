/*
 * Puts KAVEL.CNF texts on a test board, has ReadDoorConfig parse them, and checks the settings,
 * the conference table, the port interrupts and the log that come out. Reading adds to what the
 * context already holds, so a test that reads more than once builds on the earlier result unless
 * it resets the configuration. Many bad values just bring a warning, while a conference line with
 * a wrong layout or number ends the run. Lines meant for one caller are matched against John Doe.
 */
#include <gtest/gtest.h>

#include <functional>

#include "door/core/door_config.h"
#include "door/data/conference_table.h"
#include "door/startup/door_config_file.h"
#include "tests/support/test_board.h"

namespace kavel::test {
namespace {

class DoorConfigTest : public ::testing::Test {
 protected:
  // Must stay ahead of ctx and config, which are references into it and are bound in order of
  // declaration. Through them a test also sees a DoorConfig assigned later.
  TestBoard board;
  Context& ctx = board.ctx;
  DoorConfig& config = board.ctx.config;

  // Replaces the host directory's file but resets nothing, so a second call in one test keeps the
  // values that the new text does not set.
  void Read(const std::string& text) {
    board.Write("GT\\KAVEL.CNF", text);
    ReadDoorConfig(ctx);
  }
};

TEST_F(DoorConfigTest, MissingFileKeepsDefaults) {
  ReadDoorConfig(ctx);
  EXPECT_EQ(config.BoardId, "NONAME");
  EXPECT_EQ(config.PacketName, "NONAME.QWK");
  EXPECT_EQ(config.SysopName, "SYSOP");
  EXPECT_EQ(config.BoardCity, "Planet, Earth");
  EXPECT_EQ(config.BoardPhone, "00000-000000");
  EXPECT_EQ(config.BoardMaxPerConference, 100);
  EXPECT_EQ(config.BoardMaxPerPacket, 500);
  EXPECT_EQ(ctx.external.PortIrq, (std::array<uint8_t, 4>{4, 3, 4, 3}));
  EXPECT_EQ(config.MessageLength[1], 0);
  EXPECT_EQ(config.MessageWidth[10], 256);
  EXPECT_TRUE(ctx.conferences.Entries.empty());
}

// One that is there but cannot be read is logged, not passed over as
// missing; the defaults are used.
TEST_F(DoorConfigTest, AnUnreadableFileIsLoggedAndTheDefaultsUsed) {
  board.MakeDir("GT\\KAVEL.CNF");  // there, but not a file that opens
  ctx.session.Host.DataDir = "C:\\DATA";
  board.Write("DATA\\KAVEL.CNF", "ID=datadir\r\n");
  ReadDoorConfig(ctx);
  // Still the default and not DATADIR: the data directory is tried when the host directory has no
  // such file, not when it has one that fails to open.
  EXPECT_EQ(config.BoardId, "NONAME");
  EXPECT_NE(board.Log().find("I/O error [5] on file [C:\\GT\\KAVEL.CNF] (" + board.Native("GT\\KAVEL.CNF") +
                             ": Is a directory) - KAVEL.CNF not read, using the default settings\r\n"),
            std::string::npos)
      << board.Log();
}

TEST_F(DoorConfigTest, FallsBackToDataDirectory) {
  ctx.session.Host.DataDir = "C:\\DATA";
  board.Write("DATA\\KAVEL.CNF", "ID=datadir\r\n");
  ReadDoorConfig(ctx);
  EXPECT_EQ(config.BoardId, "DATADIR");
  // The host directory's file wins when both exist.
  board.Write("GT\\KAVEL.CNF", "ID=HOSTDIR\r\n");
  ReadDoorConfig(ctx);
  EXPECT_EQ(config.BoardId, "HOSTDIR");
}

TEST_F(DoorConfigTest, KeywordValues) {
  // Keywords count in either case. A remark after "<-" is dropped, as are blanks and tabs at the
  // end of a value. Names and other free text keep their case, while the ID, paths, file names and
  // the network code are upper-cased.
  Read("id=mybbs   <- the board's id\r\n"
       "SN=Jane Sysop\r\n"
       "BN=The Board\t \r\n"
       "BC=Springfield\r\n"
       "BP=555-1234\r\n"
       "BU=c:\\gt\\bulls\r\n"
       "WE=c:\\gt\\hello.bbs\r\n"
       "NE=news.bbs\r\n"
       "BY=bye.bbs\r\n"
       "MA=250\r\n"
       "MP=lots\r\n"
       "DN=fn\r\n");
  EXPECT_EQ(config.BoardId, "MYBBS");
  EXPECT_EQ(config.PacketName, "MYBBS.QWK");
  EXPECT_EQ(config.SysopName, "Jane Sysop");
  EXPECT_EQ(config.BoardName, "The Board");
  EXPECT_EQ(config.BoardCity, "Springfield");
  EXPECT_EQ(config.BoardPhone, "555-1234");
  EXPECT_EQ(config.DoorBulletinDir, "C:\\GT\\BULLS");
  EXPECT_EQ(config.WelcomeFile, "C:\\GT\\HELLO.BBS");
  EXPECT_EQ(config.NewsFile, "NEWS.BBS");
  EXPECT_EQ(config.GoodbyeFile, "BYE.BBS");
  EXPECT_EQ(config.BoardMaxPerConference, 250);
  // A bad number gives 0 here and not the default of 500.
  EXPECT_EQ(config.BoardMaxPerPacket, 0);  // not a number
  EXPECT_EQ(config.DefaultNetwork, "FN");
}

TEST_F(DoorConfigTest, LaterLinesOverrideAndValuesAreCut) {
  Read("ID=FIRST\r\n"
       "ID=longboardid\r\n"
       "SN=" + std::string(40, 'x') + "\r\n"
       "DN=IL\r\n"
       "DN=ABC\r\n"
       "DN=X\r\n");
  // Cut to 8 characters, the length of a DOS file name, since the packet is named after it.
  EXPECT_EQ(config.BoardId, "LONGBOAR");
  EXPECT_EQ(config.PacketName, "LONGBOAR.QWK");
  EXPECT_EQ(config.SysopName, std::string(30, 'x'));
  EXPECT_EQ(config.DefaultNetwork, "IL");  // three or one characters: ignored
}

TEST_F(DoorConfigTest, UnknownKeysAndCommentsAreIgnored) {
  Read("\r\n"
       "; ID=COMMENT\r\n"
       "- also a comment\r\n"
       "XX=1\r\n"
       "D.=2\r\n"  // not a whole entry of the key list
       ".I=3\r\n");
  EXPECT_EQ(config.BoardId, "NONAME");
  EXPECT_TRUE(ctx.conferences.Entries.empty());
}

// NS lines name a caller and the networks shown to them: only a line of
// the form "name/nets" for this caller counts, and the last one wins.
struct NetStatusCase {
  // Also the suffix of the test's name, so it may hold only letters, digits and underscores and
  // must differ from case to case.
  const char* name;
  const char* lines;
  bool caller;
  const char* nets;
};

class NetStatusLines : public DoorConfigTest, public ::testing::WithParamInterface<NetStatusCase> {};

TEST_P(NetStatusLines, CountForTheCallerOnly) {
  Read(GetParam().lines);
  EXPECT_EQ(config.NetStatusCaller, GetParam().caller);
  EXPECT_EQ(config.NetStatusNets, GetParam().nets);
}

// The first case ends with a line for the caller that has no "/", which must not wipe out AB CD.
// In the second, one line has the form but another's name, the other the name but not the form.
INSTANTIATE_TEST_SUITE_P(
    Callers, NetStatusLines,
    ::testing::Values(NetStatusCase{"TheCallersLastLineWins",
                                    "NS=john doe/fn il\r\n"
                                    "NS=Ann Other/ZZ\r\n"
                                    "NS=JOHN DOE/ab cd <- this one wins\r\n"
                                    "NS=JOHN DOE\r\n",
                                    true, "AB CD"},
                      NetStatusCase{"LinesForOthersChangeNothing", "NS=Ann Other/FN\r\nNS=JOHN DOE FN\r\n",
                                    false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DoorConfigTest, InterruptLines) {
  Read("IR=5,1,7\r\n");
  // Values go to the ports by position. 1 is below the allowed 2 to 15, so COM2 keeps 3 and is not
  // marked as configured; COM4 gets no value and keeps 3 too.
  EXPECT_EQ(ctx.external.PortIrq, (std::array<uint8_t, 4>{5, 3, 7, 3}));
  EXPECT_EQ(ctx.external.PortIrqConfigured, (std::array<bool, 4>{true, false, true, false}));
  Read("IR=16,2,15,9,11\r\n");  // accumulates over the earlier line
  // 16 is too high, so COM1 keeps the 5 of the first read and stays configured. 2, 15 and 9 go to
  // the next three ports, and the fifth number has no port.
  EXPECT_EQ(ctx.external.PortIrq, (std::array<uint8_t, 4>{5, 2, 15, 9}));
  EXPECT_EQ(ctx.external.PortIrqConfigured, (std::array<bool, 4>{true, true, true, true}));
}

TEST_F(DoorConfigTest, MessageLengthAndWidth) {
  Read("ML=fn/500\r\n"
       "ML=IL/2000\r\n"   // out of range, but IL is listed
       "ML=ABC/600\r\n"   // "/" not the third character
       "ML=300\r\n"
       "ML=400\r\n"       // a later plain line finds nothing unset
       "MW=79\r\n"
       "MW=IL/60\r\n"     // net form overrides the plain value
       "MW=FN/20\r\n");   // out of range
  // Each network takes three characters, its code and a blank, and its place gives its index,
  // counted from 1; 0 means not listed. IL is entered although its value was refused.
  EXPECT_EQ(config.NetworkList, "FN IL ");
  EXPECT_EQ(NetworkIndex(config, "FN"), 1);
  EXPECT_EQ(NetworkIndex(config, "IL"), 2);
  EXPECT_EQ(NetworkIndex(config, "AB"), 0);
  EXPECT_EQ(config.MessageLength[1], 500);
  // The refused 2000 left IL's length unset, so the plain 300 filled it; FN already had 500 and
  // kept it.
  EXPECT_EQ(config.MessageLength[2], 300);
  EXPECT_EQ(config.MessageLength[10], 300);
  EXPECT_EQ(config.MessageWidth[1], 79);
  EXPECT_EQ(config.MessageWidth[2], 60);
  EXPECT_EQ(config.MessageWidth[3], 79);
}

TEST_F(DoorConfigTest, PlainLimitNeverOverwritesNetForm) {
  // 15 and 1000 are the ends of the allowed range. ML=1000 fills the unset lengths, the net form
  // then sets FN's to 15, ML=20 finds none unset and ML=14 is out of range.
  Read("ML=1000\r\nML=FN/15\r\nML=20\r\nML=14\r\n");
  EXPECT_EQ(config.MessageLength[1], 15);
  EXPECT_EQ(config.MessageLength[2], 1000);
}

TEST_F(DoorConfigTest, ElevenNetworksLeaveTheLastWithoutIndex) {
  std::string text;
  // AN to KN are eleven networks; the list has room for ten, 10 * 3 = 30 characters.
  for (char c = 'A'; c <= 'K'; ++c) text += std::string("MW=") + c + "N/100\r\n";
  Read(text);
  EXPECT_EQ(config.NetworkList.size(), 30u);
  EXPECT_EQ(NetworkIndex(config, "JN"), 10);
  EXPECT_EQ(NetworkIndex(config, "KN"), 0);
  EXPECT_EQ(config.MessageWidth[10], 100);
}

// Conference lines: the current layout and the two older, narrower ones.
struct LayoutCase {
  const char* line;
  uint16_t number;
  const char* name;
};

class ConferenceLineLayout : public DoorConfigTest,
                             public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(ConferenceLineLayout, ReadsNumberNameAndDirectory) {
  board.MakeDir("GT\\GENERAL");
  Read(std::string(GetParam().line) + "\r\n");
  ASSERT_EQ(ctx.conferences.Entries.size(), 1u);
  const Conference& c = ctx.conferences.Entries[0];
  EXPECT_EQ(c.Number, GetParam().number);
  EXPECT_EQ(c.Name, GetParam().name);
  EXPECT_EQ(c.Directory, "C:\\GT\\GENERAL");
  EXPECT_EQ(c.NetId, "LO");
  EXPECT_EQ(c.ScanMode, 3);
}

// The first "|" is at offset 6 after a five-column number and at 4 after a three-column one. Older
// lines are widened to the current layout: 012 becomes 00012, and General gets six blanks to fill
// the 13 columns of a name.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ConferenceLineLayout,
    ::testing::Values(
        LayoutCase{"00012 | M | General Chat  | c:\\gt\\general", 12, "General Chat "},
        LayoutCase{"   12 | M | General_Chat  | C:\\GT\\GENERAL", 12, "General_Chat "},
        // three-column number: "00" in front
        LayoutCase{"123 | M | General Chat  | C:\\GT\\GENERAL", 123, "General Chat "},
        // three-column number and ten-column name
        LayoutCase{"012 | M | General    | C:\\GT\\GENERAL", 12, "General      "},
        // five-column number, ten-column name
        LayoutCase{"00007 | M | Ten Chars  | C:\\GT\\GENERAL", 7, "Ten Chars    "}));

TEST_F(DoorConfigTest, ConferenceSpecificationNetworkFlagsAndGroup) {
  board.MakeDir("GT\\FIDO");
  board.MakeDir("GT\\LOCAL");
  // The last field is network=directory,flags/group, and the directory can stand alone. In the
  // second line "=" comes after the comma, so it is among the flags and does not end a network
  // code.
  Read("00100 | M | Fido Netmail  | fn=c:\\gt\\fido,~<*/fidogroupx\r\n"
       "00101 | M | Local         | c:\\gt\\local,snpr=ax$g?\r\n");
  ASSERT_EQ(ctx.conferences.Entries.size(), 2u);
  const Conference& fido = ctx.conferences.Entries[0];
  EXPECT_EQ(fido.NetId, "FN");
  EXPECT_EQ(fido.Directory, "C:\\GT\\FIDO");
  EXPECT_EQ(fido.Group, "FIDOGROU");
  EXPECT_EQ(fido.Flags, FlagNetmail | FlagReadOnly | FlagNeedsApproval);
  // A conference with the netmail flag becomes the route for its network. The index is looked up
  // because it depends on the order in which networks are listed.
  EXPECT_EQ(ctx.conferences.NetmailRoute[NetworkIndex(config, "FN")], 100);
  const Conference& local = ctx.conferences.Entries[1];
  EXPECT_EQ(local.NetId, "LO");
  EXPECT_EQ(local.Group, "");
  EXPECT_EQ(local.Flags, 0x7F);  // every flag, by its letter or its sign
}

TEST_F(DoorConfigTest, ConferenceLineFormatErrors) {
  ExpectFatal(board, [&] { Read("00012 - M | General Chat  | C:\\GT\\X\r\n"); },
              "Incorrect KAVEL.CNF format [00012 - M | General Chat  | C:\\GT\\X]");
  // The message shows the line as widened.
  ExpectFatal(board, [&] { Read("012 | M | General   ! C:\\GT\\X\r\n"); },
              "Incorrect KAVEL.CNF format [00012 | M | General   ! C:\\GT\\X]");
  ExpectFatal(board, [&] { Read("short line\r\n"); }, "Incorrect KAVEL.CNF format [short line]");
}

TEST_F(DoorConfigTest, ConferenceNumberErrors) {
  // The message quotes the five number columns as they stand. A blank between digits, no digit at
  // all and a number over 65535 are all refused.
  ExpectFatal(board, [&] { Read("  1 2 | M | General Chat  | C:\\GT\\X\r\n"); },
              "Invalid conference number [  1 2]");
  ExpectFatal(board, [&] { Read("      | M | General Chat  | C:\\GT\\X\r\n"); },
              "Invalid conference number [     ]");
  ExpectFatal(board, [&] { Read("99999 | M | General Chat  | C:\\GT\\X\r\n"); },
              "Invalid conference number [99999]");
  // Made so that the number is the only thing wrong with this line. The message shows it as read,
  // 0 and not 00000.
  board.MakeDir("GT\\X");
  ExpectFatal(board, [&] { Read("00000 | M | General Chat  | C:\\GT\\X\r\n"); },
              "Invalid conference number [0]");
}

TEST_F(DoorConfigTest, PersonalConferenceTakesOverTheNumber) {
  board.MakeDir("GT\\PRIVATE\\JOHN");
  board.MakeDir("GT\\FIDO");
  config.DefaultNetwork = "FN";
  // The caller's SP line enters conference 5 before its definition is read. The definition then
  // adds the name, but its directory and network give way to the caller's directory and "$$". The
  // line for Ann Other, with the same number, has no effect.
  Read("SP=Ann Other/5,c:\\gt\\private\\ann\r\n"
       "SP=john doe/5,c:\\gt\\private\\john\r\n"
       "00005 | Z | Fido Netmail  | FN=C:\\GT\\FIDO,N\r\n");
  EXPECT_TRUE(config.PersonalConference);
  ASSERT_EQ(ctx.conferences.Entries.size(), 1u);
  const Conference& c = ctx.conferences.Entries[0];
  EXPECT_EQ(c.Name, "Fido Netmail ");
  EXPECT_EQ(c.Directory, "C:\\GT\\PRIVATE\\JOHN");
  EXPECT_EQ(c.NetId, "$$");
  // The default network's netmail now goes to the caller's own conference.
  EXPECT_EQ(config.DefaultNetwork, "$$");
  EXPECT_EQ(ctx.conferences.NetmailRoute[NetworkIndex(config, "$$")], 5);
}

TEST_F(DoorConfigTest, PersonalConferenceWithoutDefinitionIsDropped) {
  board.MakeDir("GT\\PRIVATE\\JOHN");
  Read("SP=JOHN DOE/6,C:\\GT\\PRIVATE\\JOHN\r\n");
  ASSERT_EQ(ctx.conferences.Entries.size(), 1u);
  // An SP line alone makes an entry with no name, which reading leaves in the table. DropUnnamed
  // may run only after the whole file is read, as the definition can follow its SP line.
  EXPECT_EQ(ctx.conferences.Entries[0].Name, "");
  DropUnnamed(ctx);
  EXPECT_TRUE(ctx.conferences.Entries.empty());
}

}  // namespace
}  // namespace kavel::test

namespace kavel::test {
namespace {

// Every line the door does not use, or whose value is not valid for its
// keyword, is one WARNING line in the log naming the file, the line, the
// keyword and what the door uses instead; the value keeps its meaning.
TEST_F(DoorConfigTest, LinesNotUsedAsWrittenAreWarnedOf) {
  // One configuration line per case, with what the log must say of it. Some values are used in
  // spite of the warning: 70000 does not fit 16 bits and comes out as 70000 - 65536 = 4464.
  struct Case {
    const char* line;
    const char* warning;  // after "WARNING: C:\GT\KAVEL.CNF line 2: "; empty: none
    std::function<void(const Context&)> check = {};
    // 2 for the IDs with a ";": HARBOUR and the blank after it fill the 8 characters, so the cut
    // brings one warning and the blank in the packet's name another.
    size_t warnings = 1;  // lines of warning in all
  } cases[] = {
      {"MA=150 ; per conference",
       "MA value \"150 ; per conference\" is not a number, using 0: no caller gets a message (a remark begins with \"<-\")",
       [](const Context& c) { EXPECT_EQ(c.config.BoardMaxPerConference, 0); }},
      {"MA=150 <- per conference", "", [](const Context& c) { EXPECT_EQ(c.config.BoardMaxPerConference, 150); }},
      {"MP=0", "MP value is 0: no caller gets a message"},
      {"MP=70000", "MP value \"70000\" is not between 0 and 65535, using 4464",
       [](const Context& c) { EXPECT_EQ(c.config.BoardMaxPerPacket, 4464); }},
      {"ID=HARBOUR ; board id", "ID value is longer than 8 characters, using \"HARBOUR \" (a remark begins with \"<-\")",
       [](const Context& c) { EXPECT_EQ(c.config.BoardId, "HARBOUR "); }, 2},
      {"ID=HARBOUR ;", "ID value \"HARBOUR \" holds a character a DOS file name cannot, the packet is named \"HARBOUR .QWK\" (a remark begins with \"<-\")",
       {}, 2},
      {"ID=HAR.BOUR",
       "ID value \"HAR.BOUR\" holds a character a DOS file name cannot, the packet is named \"HAR.BOUR.QWK\""},
      {"ID=", "ID value is empty, the packets are named \".QWK\" and \".REP\""},
      {"ID=harbour", "", [](const Context& c) { EXPECT_EQ(c.config.PacketName, "HARBOUR.QWK"); }},
      {"XX=1", "unknown keyword \"XX\", line not used"},
      {"SN=Rita Vance, sysop of Harbour Light since the day it opened", "SN value is longer than 30 characters, using \"Rita Vance, sysop of Harbour L\" (a remark begins with \"<-\")"},
      {"DN=FNX", "DN value \"FNX\" is not two letters, line not used, the default network stays none",
       [](const Context& c) { EXPECT_EQ(c.config.DefaultNetwork, ""); }},
      {"NS=Ann Lee FN", "NS value \"Ann Lee FN\" has no \"/\" (name/networks), line not used"},
      {"SP=Ann Lee/forty,C:\\GT\\ANN", "SP conference number \"forty\" is not a number from 0 to 65535, using 0"},
      {"SP=Ann Lee/40", "SP value has no \",directory\", the conference gets no directory"},
      {"IR=5,1,7", "IR line \"1\" for COM2 is not a number from 2 to 15, COM2 keeps line 3",
       [](const Context& c) { EXPECT_EQ(c.external.PortIrq, (std::array<uint8_t, 4>{5, 3, 7, 3})); }},
      {"IR=4,3,4,3,5", "IR has more than 4 numbers, the rest is not used"},
      {"ML=FN/2000", "ML value \"2000\" for network FN is not a number from 15 to 1000, line not used"},
      {"ML=FNX/200", "ML value \"FNX/200\" has its \"/\" elsewhere than after a two-letter network, line not used"},
      {"MW=20", "MW value \"20\" is not a number from 30 to 256, line not used",
       [](const Context& c) { EXPECT_EQ(c.config.MessageWidth[1], 256); }},
      {"ML=200 lines", "ML value \"200 lines\" is not a number from 15 to 1000, line not used (a remark begins with \"<-\")"},
      {"QE=ON", "QE value \"ON\" is neither YES nor NO, QWKE stays off"},
      {"QE=no", ""},
      {"SN= Rita Vance", "SN value begins with a blank, which is part of the value (write it SN=Rita Vance)",
       [](const Context& c) { EXPECT_EQ(c.config.SysopName, " Rita Vance"); }},
      {"MA= 150", "", [](const Context& c) { EXPECT_EQ(c.config.BoardMaxPerConference, 150); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Both are reset because reading adds to what is there: the interrupts set by one case's IR
    // line would otherwise still be there for the next.
    ctx.config = DoorConfig{};
    ctx.external = ExternalState{};
    // The log grows from case to case, so only what this read adds is looked at.
    const size_t before = board.Log().size();
    // The remark in front makes the tested line number 2, as the prefix below expects.
    Read(std::string("; Harbour Light\r\n") + c.line + "\r\n");
    const std::string log = board.Log().substr(before);
    const std::string prefix = "WARNING: C:\\GT\\KAVEL.CNF line 2: ";
    if (*c.warning) {
      // The line end is part of the search, so a warning with more after the expected words, such
      // as the hint about "<-", does not pass.
      EXPECT_NE(log.find(prefix + c.warning + "\r\n"), std::string::npos) << log;
      size_t count = 0;
      for (size_t at = log.find("WARNING"); at != std::string::npos; at = log.find("WARNING", at + 1)) ++count;
      EXPECT_EQ(count, c.warnings) << log;
    } else {
      EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
    }
    if (c.check) c.check(ctx);
  }
}

// An editor's UTF-8 byte-order mark before the first line is not part of
// it: the comment or keyword line it starts reads as written.
TEST_F(DoorConfigTest, AByteOrderMarkBeforeTheFirstLineIsSkipped) {
  // EF BB BF are the mark's three bytes. In a literal a \x escape takes in every hex digit that
  // follows, so the text right after \xBF must not begin with one; ";" and "I" end the escape.
  for (const char* text : {"\xEF\xBB\xBF; KAVEL for Harbour Light\r\nID=harbour\r\n", "\xEF\xBB\xBFID=harbour\r\n"}) {
    SCOPED_TRACE(text);
    // Without this the second text would find the HARBOUR left by the first and prove nothing.
    ctx.config = DoorConfig{};
    const size_t before = board.Log().size();
    EXPECT_NO_THROW(AsDoorCall(ctx, [&] { Read(text); }));
    EXPECT_EQ(config.BoardId, "HARBOUR");
    EXPECT_EQ(board.Log().find("WARNING", before), std::string::npos) << board.Log();
  }
}

// A conference line out of its columns still ends the run; the warnings of
// the lines before it are in the log first.
TEST_F(DoorConfigTest, WarningsComeBeforeTheFatalLine) {
  // The first "|" of the second line is at offset 5, where neither layout has it (6 or 4), so the
  // line is fatal.
  board.Write("GT\\KAVEL.CNF", "XX=1\r\n  30 | B | Door Chat | C:\\GT\\CHAT\r\n");
  EXPECT_THROW(AsDoorCall(ctx, [&] { ReadDoorConfig(ctx); }), DoorExit);
  const std::string log = board.Log();
  const size_t warning = log.find("WARNING: C:\\GT\\KAVEL.CNF line 1: unknown keyword \"XX\"");
  ASSERT_NE(warning, std::string::npos) << log;
  // Both texts are in one log, so the smaller offset belongs to the one written first.
  EXPECT_LT(warning, log.find("Fatal Error: Incorrect KAVEL.CNF format")) << log;
}

}  // namespace
}  // namespace kavel::test
