// The call state read by every subsystem: who the caller is, how the door
// was started, the option letters, directories, program paths, colours and
// prompt texts. Filled by the early start-up phase and the start-up sequence.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "door/core/packet_format.h"

namespace kavel {

// One flag per option letter of the first command-line argument; each field
// holds the setting's default, which the letter switches.
struct Options {
  bool AnsiInLocal = true;           // 2
  bool NewsForced = false;           // A
  bool TimeBankAllowed = true;       // B
  bool NewsOnMeansNever = false;     // C
  bool PrivacyNotices = true;        // D
  bool LongBankRates = true;         // E
  bool FidoTag = false;              // F
  bool YmodemG = false;              // G
  bool GoodbyeCommand = true;        // H
  bool NetStatusPrivate = false;     // I
  bool TaggedFiles = true;           // L
  bool ZmodemMoreOption = true;      // M
  bool NewFilesScan = true;          // N
  bool LogEnabled = true;            // O
  bool HostLogFormat = false;        // P
  bool QuietFatal = false;           // Q
  bool ReplyReferences = true;       // R
  bool SlowHandshake = false;        // S
  bool ReadMessageDirectory = true;  // U
  bool NodelistCheck = true;         // V
  bool JoinWelcome = true;           // W
  bool ExpressDupScan = false;       // X
  bool HostColours = true;           // Y
  bool DoorTagline = true;           // Z

  bool operator==(const Options&) const = default;
};

// The colour table. The five slots are the door's palette; the fixed
// entries are set only when the caller has ANSI and stay empty otherwise.
struct ColourTable {
  std::string ColourText, ColourValue, ColourPrompt, ColourKey, ColourPlain;
  std::string ColourReset, ColourBold, ColourRed, ColourCyan, ColourYellow,
      ColourWhite, ColourOnBlue, ColourOnMagenta, ColourOnRed, ColourBlink;
  uint8_t StatusAttr = 0x70;
};

// Prompt texts assembled once from the colour slots.
struct PromptTexts {
  std::string PromptSuffix, MorePrompt, EnterPrompt, CountdownText, AbortHint,
      HangupHint, CancelHint, SelectPrompt, BrowsePrompt, BrowsePrompt2,
      ScanModePrompt, SettingPrompt, ProtocolPrompt, ProtocolPromptG,
      ProtocolPromptH, RepeatDownloadPrompt, RetryDownloadText, ResetPrompt,
      MainPrompt, MainPrompt2, MaxSizePrompt, SeparatorText;
};

struct TimeBankRates {
  bool BankOn = false;
  uint16_t WithdrawPerK = 0, WithdrawPerFile = 0, DepositPerReply = 0,
           DepositPerMessage = 0, DepositCap = 0, WithdrawCap = 0;
};

// A colour line of GT.CNF (FG, WB, ...), kept until the caller's ANSI is
// known and the colour table is built.
struct HostColourLine {
  std::string Key, Value;
};

// Settings read from the host's GT.CNF.
struct HostConfig {
  uint8_t ComPort = 1;
  std::string DataDir;      // LR
  std::string BulletinDir;  // DD
  std::string SysopBase;    // SM
  std::string TextDir;      // BB
  std::string MailBase;     // MP
  std::string LogDir;       // LO
  uint8_t NodeNumber = 0;   // LN
  bool MarkNewPublic = false;  // NK
  bool MultiNode = false;      // on when LR was given
  std::vector<HostColourLine> ColourLines;  // in file order
};

// Country settings: date order (0 MDY, 1 DMY, 2 YMD) and separators.
struct CountryInfo {
  int DateOrder = 1;
  char DateSep = '-';
  char TimeSep = ':';
};

struct Session {
  std::string CallerName;    // ProperName form after the host look-up
  std::string CallerKey;     // upper case, as the host's files hold names
  std::string CallerToName;  // CallerKey cut to a QWK name field (25)
  std::string StatusName;    // "name~city" as the status row shows it
  char CallerClass = ' ';
  std::string Authorities;   // the password class's two-letter codes
  uint32_t PortSpeed = 0, ConnectSpeed = 0;
  std::string PortSpeedText, ConnectSpeedText;  // the speeds as text
  bool LocalSession = false;
  bool RemoteActive = false;
  bool CallerHasAnsi = false;
  bool PrepackMode = false;
  char PrepackCommand = 0;   // 'D' or 'U'
  // The caller's own packet format (KAVELUSR\<stamp>.FMT, QWK when there
  // is none) and the one a prepack run's command line forces over it.
  PacketFormat CallerFormat = PacketFormat::Qwk;
  std::optional<PacketFormat> ForcedFormat;
  bool HostStarted = false;
  int UsageWaitSeconds = 4;  // pause after a usage error when host-started
  uint16_t TimeLimit = 60;   // minutes
  uint16_t LogonMinute = 0;  // hour * 60 + minute
  std::time_t RunStarted = std::time(nullptr);  // when this run of the door began
  std::string WorkDir;       // DOS form; empty until start-up has entered it
  std::string SwapFile;
  std::string StartDir;
  std::string DoorDir;       // ends in "\"
  // KAVEL's own directory of an installed door (its help files and
  // stand-ins, kept off the sysop's PATH), native, ends in "/"; empty when
  // the program does not lie in an installed tree (a build directory).
  std::string PrivateDir;
  std::string DosPath;       // PATH upper-cased
  std::string HostDir;       // GTPATH upper-cased
  std::string ShellPath;     // COMSPEC upper-cased
  std::string DownloadDir;   // TP, or the /PD path
  std::string UploadDir;     // UP, or the /PU path
  bool HostFileDatabase = false;
  std::string ArchiverLetters = "Z";
  std::string ProtocolLetters = "XYBZ";
  std::string ZipPath, UnzipPath, ArjPath, LhaPath, ZmodemPath, HsLinkPath;
  std::string WelcomeFile, NewsFile, GoodbyeFile;
  TimeBankRates TimeBank;
  Options Opt;
  HostConfig Host;
  CountryInfo Country;
  ColourTable Colours;
  PromptTexts Prompts;
  bool ShareLoaded = true;
  int SharingRetries = 2500;  // lock and sharing-conflict tries (about 1 ms apart)
  std::string ProgramPath;   // native path of the running program (argv[0] resolved)
};

}  // namespace kavel
