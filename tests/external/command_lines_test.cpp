// The command tails the door gives the archivers, GSZ/DSZ, HS/Link and the
// command interpreter, as strings; and the protocol and archiver letters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/core/context.h"
#include "door/external/transfer_programs.h"
#include "tests/support/door_context.h"
#include "tests/support/standin_run.h"
#include "tests/support/temp_dir.h"

namespace kavel {
namespace {

// A remote caller on COM1 at 38400 (connect 14400), work directory on C:.
struct CommandLines : ::testing::Test {
  // Each test gets a new fixture, so ports, options and directories changed in one test do not
  // carry over to the next.
  kavel::test::DoorContext ctx;
  CommandLines() {
    Session& s = ctx.session;
    s.Host.ComPort = 1;
    s.PortSpeedText = "38400";
    s.ConnectSpeedText = "14400";
    s.WorkDir = "C:\\KAVEL1.WRK";
    s.DownloadDir = "C:\\PACKETS";
    s.UploadDir = "C:\\UPLOADS";
  }
  // Ports count from 1 and the arrays from 0, so port 2 is stored at index 1; port must be at
  // least 1. The number and its configured mark are set together, and the tests then expect the
  // address and IRQ form of the port.
  void ConfigureIrq(int port, uint8_t irq) {
    ctx.external.PortIrq[port - 1] = irq;
    ctx.external.PortIrqConfigured[port - 1] = true;
  }
};

TEST_F(CommandLines, ZmodemSendWithConfiguredIrqUsesPortx) {
  ConfigureIrq(1, 4);
  // With IRQ 4 configured, "port 1" becomes "portx 03F8,4". The packet's name does not appear in
  // the tail, because Z-Modem is pointed at the list file instead.
  EXPECT_EQ(DszSendTail(ctx, 'Z', "NONAME.QWK"),
            "portx 03F8,4 sp 38400 es 0 14400 ha bo sz -m -S @C:KAVEL.LST");
}

TEST_F(CommandLines, XmodemSendNamesThePacket) {
  // X-Modem takes the file name itself, with no list file.
  EXPECT_EQ(DszSendTail(ctx, 'X', "NONAME.QWK"), "port 1 sp 38400 es 0 14400 ha bo sx -S NONAME.QWK");
}

TEST_F(CommandLines, EverySendProtocolOfDsz) {
  struct Case {
    char protocol;
    bool zmodemMore;
    const char* tail;
  } cases[] = {
      {'Z', true, "sz -m -S @C:KAVEL.LST"}, {'Z', false, "sz -S @C:KAVEL.LST"},
      {'z', true, "sz -m -S @C:KAVEL.LST"}, {'B', true, "sb -S @C:KAVEL.LST"},
      {'G', true, "sb -g -S @C:KAVEL.LST"}, {'Y', true, "sx -k -S NONAME.QW3"},
      {'X', true, "sx -S NONAME.QW3"},
  };
  // The extra option adds -m for Z-Modem only, and a small z acts like a capital one. Y is sent
  // with sx -k and names its file like X, while B and G read the list.
  for (const Case& c : cases) {
    ctx.session.Opt.ZmodemMoreOption = c.zmodemMore;
    EXPECT_EQ(DszSendTail(ctx, c.protocol, "NONAME.QW3"),
              std::string("port 1 sp 38400 es 0 14400 ha bo ") + c.tail)
        << c.protocol << " more=" << c.zmodemMore;
  }
}

TEST_F(CommandLines, ReceiveTailsUseCForYmodem) {
  struct Case {
    char protocol;
    const char* tail;
  } cases[] = {{'Z', "rz -m NONAME.REP"}, {'X', "rx NONAME.REP"}, {'Y', "rc NONAME.REP"},
               {'B', "rb NONAME.REP"},    {'G', "rb -g NONAME.REP"}};
  // Unlike the send tails, each receive tail names the file, for the batch protocols B and G too.
  for (const Case& c : cases)
    EXPECT_EQ(DszReceiveTail(ctx, c.protocol, "NONAME.REP"),
              std::string("port 1 sp 38400 es 0 14400 ha bo ") + c.tail)
        << c.protocol;
}

TEST_F(CommandLines, PortPartOnOtherPortsAndSlowHandshake) {
  ctx.session.Host.ComPort = 2;
  // The slow handshake puts sl where the other tails have bo.
  ctx.session.Opt.SlowHandshake = true;
  EXPECT_EQ(DszPortPart(ctx), "port 2 sp 38400 es 0 14400 ha sl");
  // An IRQ configured for another port changes nothing here.
  ConfigureIrq(1, 5);
  EXPECT_EQ(DszPortPart(ctx), "port 2 sp 38400 es 0 14400 ha sl");
  // Now the IRQ belongs to the port in use, so the tail changes to COM2's address, 02F8, with IRQ
  // 5.
  ConfigureIrq(2, 5);
  EXPECT_EQ(DszPortPart(ctx), "portx 02F8,5 sp 38400 es 0 14400 ha sl");
}

TEST_F(CommandLines, HsLinkLines) {
  ctx.session.Host.ComPort = 2;
  ctx.session.Opt.SlowHandshake = true;
  // The send tail ends with the list file, which the receive tail lacks. The slow handshake
  // appears here as -hs, and nothing takes its place when it is off.
  EXPECT_EQ(HsLinkSendTail(ctx), "-p2 -b38400 -e14400 -hs -uC:\\KAVEL1.WRK @C:KAVEL.LST");
  ctx.session.Opt.SlowHandshake = false;
  EXPECT_EQ(HsLinkReceiveTail(ctx), "-p2 -b38400 -e14400 -uC:\\KAVEL1.WRK");
  // A configured IRQ replaces -p2 with two options, the address as -pb$02F8 and the IRQ as -pi7;
  // the rest of the line stays the same.
  ConfigureIrq(2, 7);
  EXPECT_EQ(HsLinkReceiveTail(ctx), "-pb$02F8 -pi7 -b38400 -e14400 -uC:\\KAVEL1.WRK");
}

TEST_F(CommandLines, TransmitListTakesTheWorkDirectorysDrive) {
  ctx.session.WorkDir = "D:\\KAVEL2.WRK";
  // Only the drive letter comes from the work directory: the list is @D:KAVEL.LST, without the
  // directory's name.
  EXPECT_EQ(DszSendTail(ctx, 'B', "NONAME.QWK"), "port 1 sp 38400 es 0 14400 ha bo sb -S @D:KAVEL.LST");
}

TEST_F(CommandLines, ArchiverTails) {
  EXPECT_EQ(PackTail('Z', "NONAME.QWK"), "-ex -o NONAME.QWK");
  EXPECT_EQ(PackTail('A', "NONAME.QW1"), "a NONAME.QW1 -e");
  EXPECT_EQ(PackTail('L', "NONAME.QWK"), "a -u -m NONAME.QWK");
  // Only the ZIP unpacker gets -o; ARJ and LHA share the same tail.
  EXPECT_EQ(UnpackTail(Unpacker::Zip, "NONAME.REP"), "-o NONAME.REP");
  EXPECT_EQ(UnpackTail(Unpacker::Arj, "NONAME.REP"), "e NONAME.REP");
  EXPECT_EQ(UnpackTail(Unpacker::Lha, "NONAME.REP"), "e NONAME.REP");
}

// A reply packet as a reader's archiver packs it: its first byte chooses
// the unpacker.
TEST_F(CommandLines, TheFirstByteOfEachArchiveChoosesItsUnpacker) {
  struct Case {
    const char* archiver;
    std::vector<std::string> pack;
    Unpacker unpacker;
  } cases[] = {
      {"zip", {"/usr/bin/zip", "-q", "NONAME.REP", "NONAME.MSG"}, Unpacker::Zip},
      {"arj", {"/usr/bin/arj", "a", "-y", "NONAME.REP", "NONAME.MSG"}, Unpacker::Arj},
      {"lha", {"/usr/bin/lha", "aq", "NONAME.REP", "NONAME.MSG"}, Unpacker::Lha},
  };
  // The archives are made by the real programs under /usr/bin, so all three must be installed for
  // this test to pass. Each runs in its own temporary directory, where the bare file names
  // resolve.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archiver);
    test::TempDir dir;
    test::WriteFile(dir / "NONAME.MSG", std::string(128, ' '));
    ASSERT_EQ(test::RunIn(dir.path(), c.pack), 0);
    std::string rep = test::ReadFile(dir / "NONAME.REP");
    // An empty archive has to stop the test here: rep[0] would then be a zero byte, which also
    // chooses LHA, and the lha case would pass without an archive.
    ASSERT_FALSE(rep.empty());
    EXPECT_EQ(UnpackerFor(rep[0]), c.unpacker);
  }
  // LHA's first byte is a header length: anything that starts neither a
  // ZIP nor an ARJ archive goes to LHA.
  EXPECT_EQ(UnpackerFor('-'), Unpacker::Lha);
  // The match is case-sensitive: a ZIP archive starts with a capital P, so a small p goes to LHA.
  EXPECT_EQ(UnpackerFor('p'), Unpacker::Lha);
  EXPECT_EQ(UnpackerFor('\0'), Unpacker::Lha);
}

TEST_F(CommandLines, LocalCopiesAndAccounting) {
  // The copy names the file it writes, in a DOS or a native download
  // directory, so a missing directory never becomes a file of its name.
  struct Case {
    const char* dir;
    const char* file;
    const char* tail;
  } cases[] = {
      {"C:\\PACKETS", "NONAME.QWK", "/c copy NONAME.QWK C:\\PACKETS\\NONAME.QWK"},
      {"C:\\PACKETS\\", "NONAME.QW1", "/c copy NONAME.QW1 C:\\PACKETS\\NONAME.QW1"},
      {"/SRV/QWK", "NONAME.QWK", "/c copy NONAME.QWK /SRV/QWK\\NONAME.QWK"},
      {"C:\\PACKETS", "C:\\FILES\\UTIL.ZIP", "/c copy C:\\FILES\\UTIL.ZIP C:\\PACKETS\\UTIL.ZIP"},
  };
  const std::string dir = ctx.session.DownloadDir;
  // The target is the directory plus the last part of the file's name, so C:\FILES\UTIL.ZIP
  // becomes C:\PACKETS\UTIL.ZIP. A backslash already at the end is not doubled, and a directory
  // written with forward slashes still gets a backslash before the name.
  for (const Case& c : cases) {
    ctx.session.DownloadDir = c.dir;
    EXPECT_EQ(LocalSendTail(ctx, c.file), c.tail);
  }
  ctx.session.DownloadDir = dir;
  // Receiving copies the other way, from the upload directory to a bare name in the current
  // directory.
  EXPECT_EQ(LocalReceiveTail(ctx, "NONAME.REP"), "/c copy C:\\UPLOADS\\NONAME.REP NONAME.REP");
  EXPECT_EQ(AccountingTail("C:\\GT\\GT_PIGGY.BAT"), "/c C:\\GT\\GT_PIGGY.BAT");
}

TEST_F(CommandLines, ProtocolAndArchiverLetters) {
  struct Case {
    char letter;
    const char* name;
    const char* tag;
  } protocols[] = {{'B', "Y-Modem Batch", "[BYMODM]"}, {'G', "Y-Modem G", "[YMODMG]"},
                   {'H', "HS/Link", "[HSLINK]"},       {'X', "X-Modem", "[XMODEM]"},
                   {'y', "Y-Modem", "[YMODEM]"},       {'Z', "Z-Modem", "[ZMODEM]"},
                   {'Q', "", "[??????]"}};
  // An unknown letter gives an empty name but still a tag, as wide as the others at eight
  // characters. The small y shows that case does not matter.
  for (const Case& c : protocols) {
    EXPECT_EQ(ProtocolName(c.letter), c.name) << c.letter;
    EXPECT_EQ(ProtocolTag(c.letter), c.tag) << c.letter;
  }
  EXPECT_EQ(ProtocolSuffix(ctx, 'H'), "");
  EXPECT_EQ(ProtocolSuffix(ctx, 'Q'), "");
  EXPECT_EQ(ArchiverName('Z'), "ZIP");
  EXPECT_EQ(ArchiverName('a'), "ARJ");
  EXPECT_EQ(ArchiverName('L'), "LZH");
  EXPECT_EQ(ArchiverName('R'), "");
}

// Code 11 is the one on which the two checks differ: a failure for programs in general, a success
// for unzipping. The neighbouring 12 and the highest 16-bit value, 65535, fail for unzipping too.
TEST_F(CommandLines, ExitCodes) {
  EXPECT_TRUE(ProgramSucceeded(0));
  EXPECT_FALSE(ProgramSucceeded(1));
  EXPECT_FALSE(ProgramSucceeded(11));
  EXPECT_FALSE(ProgramSucceeded(65535));
  EXPECT_TRUE(UnzipSucceeded(11));
  EXPECT_TRUE(UnzipSucceeded(0));
  EXPECT_FALSE(UnzipSucceeded(12));
  EXPECT_FALSE(UnzipSucceeded(65535));
}

TEST_F(CommandLines, CommandInterpreterFallsBackToTheStandInBesideTheDoor) {
  // The name is joined straight onto DoorDir, which therefore ends in a slash here. Once ShellPath
  // is set it is used as it stands, and DoorDir no longer matters.
  ctx.session.DoorDir = "/opt/kavel/bin/";
  EXPECT_EQ(CommandInterpreter(ctx), "/opt/kavel/bin/command");
  ctx.session.ShellPath = "C:\\DOS\\COMMAND.COM";
  EXPECT_EQ(CommandInterpreter(ctx), "C:\\DOS\\COMMAND.COM");
}

TEST_F(CommandLines, TransferListLines) {
  ctx.board.HostUserRecord = 3;
  ctx.session.CallerClass = 'B';
  ctx.session.CallerName = "John Doe";
  // The number is the byte offset of the caller's record, at 176 bytes a record: 3 * 176 = 528,
  // padded with zeros to ten digits. The file line pads the size the same way, 90000 to
  // 0000090000.
  EXPECT_EQ(TransferListCallerLine(ctx), "0000000528 B John Doe");
  EXPECT_EQ(TransferListFileLine(90000, "C:\\KAVEL1.WRK\\NONAME.QWK"),
            "0000090000 3 0 0 C:\\KAVEL1.WRK\\NONAME.QWK");
}

}  // namespace
}  // namespace kavel
