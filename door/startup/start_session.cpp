/*
 * Takes a parsed launch and builds the running session in one fixed sequence, with Context as the
 * state the steps share. StartSession copies the launch into the session, finds the caller in the
 * host's records, reads the board's configuration, opens the line, enters the work directory and
 * then greets the caller. After that it loads the conferences, the caller's control record and the
 * external programs, and reports time and authorities. The order matters, because later steps read
 * what earlier ones stored: the archiver and protocol letters gathered during the program search
 * decide which stored caller settings survive. Failures go to FatalError, and the launch comes
 * back with the caller's name, class and record status filled in.
 */
#include "door/startup/start_session.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include "door/core/context.h"
#include "door/core/fatal_error.h"
#include "door/core/version.h"
#include "door/data/conference_table.h"
#include "door/data/control_file.h"
#include "door/data/file_paths.h"
#include "door/data/host_users.h"
#include "door/data/joins.h"
#include "door/data/message_base.h"
#include "door/data/message_directory.h"
#include "door/data/packet_format_file.h"
#include "door/data/passwords.h"
#include "door/data/schedule.h"
#include "door/data/work_dir.h"
#include "door/external/stale_transfer_list.h"
#include "door/line/serial_port.h"
#include "door/records/text_helpers.h"
#include "door/startup/colours.h"
#include "door/startup/door_config_file.h"
#include "door/startup/log_off.h"
#include "door/startup/node_lock.h"
#include "door/startup/prompt_texts.h"
#include "door/startup/time_bank.h"
#include "door/terminal/activity_log.h"
#include "door/terminal/clock.h"
#include "door/terminal/help_files.h"
#include "door/terminal/local_screen.h"
#include "door/terminal/output.h"
#include "door/terminal/status_row.h"
#include "platform/dos.h"
#include "platform/program_search.h"

namespace kavel {

namespace {

constexpr int StatusNameCol = 1;
constexpr int StatusClassCol = 46;
constexpr int StatusSpeedCol = 59;
constexpr int StatusLocalCol = 62;
constexpr size_t StatusNameLength = 43;
constexpr size_t ToNameLength = 25;
constexpr int BannerWidth = 48;

// The form used in the log line: a caller connected at 2400 on a port at 19200 gives "2400:19200",
// and a local one gives "LOCAL".
std::string ConnectionText(const Session& s) {
  return s.LocalSession ? std::string("LOCAL") : s.ConnectSpeedText + ":" + s.PortSpeedText;
}

void FindCaller(Context& ctx) {
  Session& s = ctx.session;
  // The name in this message is still the one from the launch, because the host's record replaces
  // it further down.
  if (!GetHostUser(ctx, s.CallerKey))
    FatalError(ctx, "Cannot find user [" + ProperName(s.CallerName) + "] hash code [" +
                        HexWord(NameHash(s.CallerKey)) + "]");
  const HostUser& u = ctx.hostUser;
  s.CallerClass = u.Class;
  s.CallerName = ProperName(u.Name);
  // Cut at 25 characters, the length of a name field in a QWK message header.
  s.CallerToName = UpperText(s.CallerName).substr(0, ToNameLength);
  // The name and the record's info text are joined by "~" and cut to 43 characters, so that text
  // starting at column 1 ends at column 43, clear of the class at column 46. The log line below
  // uses the same cut text.
  s.StatusName = (s.CallerName + "~" + u.InfoText).substr(0, StatusNameLength);
  PutStatusText(ctx, StatusNameCol, s.StatusName);
  PutStatusText(ctx, StatusClassCol, std::string(1, s.CallerClass));
  WriteLog(ctx, s.StatusName + " [" + ConnectionText(s) + "] [" + std::string(DoorNameAndVersion) + "]");
}

// The board's maxima are set for 2400 bps and grow with the connection.
// A product beyond a word is held at the word's top instead of wrapping
// to a small number.
uint16_t ScaleToSpeed(uint16_t value, uint32_t speed) {
  // The product is formed in 64 bits because 65535 times 115200 does not fit in 32. A value of 100
  // at 9600 bps gives 400, and at 300 bps 12, as the division drops the fraction. 3000 at 57600
  // bps gives 72000, which is held at 65535.
  uint64_t scaled = static_cast<uint64_t>(value) * speed / 2400;
  return static_cast<uint16_t>(std::min<uint64_t>(scaled, 65535));
}

void OpenCallerLine(Context& ctx, const PortLine& line) {
  Session& s = ctx.session;
  // A local session leaves here without touching a port, so RemoteActive is not set by this
  // function.
  if (s.LocalSession) {
    PutStatusText(ctx, StatusLocalCol, "LOCAL");
    return;
  }
  // With 5 and 6 characters as the limits, the text is at most 12 long and is centred in a
  // 12-column field. "2400:19200" has 10 characters, so it gets a lead of 1 and starts at column
  // 60.
  std::string speed = s.ConnectSpeedText.substr(0, 5) + ":" + s.PortSpeedText.substr(0, 6);
  int lead = (12 - static_cast<int>(speed.size())) / 2;
  PutStatusText(ctx, StatusSpeedCol + std::max(lead, 0), speed);
  // Speed 0 and data bits 0 keep what the host set on the line.
  const std::string port = std::to_string(line.Port);
  if (line.NameIsDefault) WriteLog(ctx, "COM" + port + " is " + line.Name + " (DOS_COM" + port + " is not set)");
  PortOpening r = PortOpenLine(ctx, line, 0, 0, 1, 'N');
  if (r.Result != PortOpened)
    FatalError(ctx, "Cannot open [COM" + port + "] at [" + s.PortSpeedText + "bps] - " + PortErrorText(r.Result),
               FatalFacts{std::move(r.Reason), {}});
  // Set after the open has succeeded, so a failed open reports its error with the line not yet
  // marked as active.
  s.RemoteActive = true;
}

// WorkDir is set only once the directory is entered, so that a log-off
// before that removes nothing.
void PrepareWorkDir(Context& ctx, const std::string& workDrive) {
  Session& s = ctx.session;
  // Just the drive letter and colon are taken from the argument: "d:" on node 3 gives
  // "D:\KAVEL3.WRK". The node number keeps the directories of different nodes apart.
  std::string dir = UpperText(workDrive.substr(0, 2)) + "\\KAVEL" +
                    std::to_string(s.Host.NodeNumber) + ".WRK";
  HoldNode(ctx, dir);  // before anything in the directory is touched
  // A failure here does not end the run, since the directory may be left from an earlier one.
  // Whether it can be entered is what decides.
  bool made = dos::MakeDir(dir).Ok();
  if (dos::Result e = dos::ChangeDir(dir); e.Failed()) {
    // Saved at once, because RemoveDir below can change errno and the report would then give the
    // wrong reason. The directory is removed again just when this run made it.
    int err = errno;
    if (made) (void)dos::RemoveDir(dir);  // the error reported is the change's
    std::string note = dos::UnmappedDriveNote(dir);
    // An unmapped drive is explained by its note alone; the system's error facts are gathered when
    // there is no such note.
    FatalError(ctx, "Cannot access work directory [" + dir + "]",
               FatalFacts{note.empty() ? dos::ErrorFacts(dir, e, err) : "", note});
  }
  s.WorkDir = dir;
  CleanWorkDir(ctx);  // what a crashed earlier run left
  RemoveStaleTransferList(ctx);
  // The swap file's name comes from the directory's, so it lies beside the work directory and not
  // in it: "D:\KAVEL3.WRK" gives "D:\KAVEL3.SWP".
  s.SwapFile = ChangeExtension(s.WorkDir, ".SWP");
}

// An odd space goes to the right, and text wider than the field gets no lead. The 42-character
// title line in a field of 46 gets 2 spaces on either side.
std::string Centred(std::string_view text, int width) {
  int lead = std::max(0, (width - static_cast<int>(text.size())) / 2);
  return PadRight(std::string(static_cast<size_t>(lead), ' ') + std::string(text),
                  static_cast<size_t>(width));
}

void Greet(Context& ctx) {
  const Session& s = ctx.session;
  const ColourTable& c = s.Colours;
  const std::string margin((80 - BannerWidth) / 2, ' ');
  const std::string inner = c.ColourOnBlue + c.ColourYellow;
  // A row is 46 columns of text between two block characters, which makes the 48 of BannerWidth.
  // The text passed in must therefore already be padded to BannerWidth - 2, or the right edge will
  // not line up.
  auto row = [&](const std::string& text) {
    SendText(ctx, margin + c.ColourOnMagenta + c.ColourWhite + "\xDB" + inner + text +
                      c.ColourOnMagenta + c.ColourWhite + "\xDB" + c.ColourReset + "\r\n");
  };
  SendText(ctx, c.ColourReset + "\f\r\n");
  SendText(ctx, margin + c.ColourOnMagenta + c.ColourWhite + RepeatChar(BannerWidth, '\xDF') +
                    c.ColourReset + "\r\n");
  row(Centred("", BannerWidth - 2));
  row(Centred(DoorNameAndVersion, BannerWidth - 2));
  row(Centred("QWK Mail Door for GT Power 17/18 Host Mode", BannerWidth - 2));
  row(Centred("", BannerWidth - 2));
  SendText(ctx, margin + c.ColourOnMagenta + c.ColourWhite + RepeatChar(BannerWidth, '\xDC') +
                    c.ColourReset + "\r\n\r\n");
  // The line is left open on purpose of layout: ReportTimeAndAuthorities later sends " Time left:
  // " with a leading space and ends it.
  SendText(ctx, c.ColourText + "Standby, " + c.ColourValue + s.CallerName + c.ColourText +
                    ". Initialising the door...");
}

void LoadConferences(Context& ctx) {
  Session& s = ctx.session;
  SpinProgress(ctx);
  if (s.Opt.ReadMessageDirectory) LoadMessageDirectory(ctx);
  DropUnnamed(ctx);
  // Looked up after DropUnnamed, so the sysop base has to be among the conferences that remain in
  // the table.
  if (!FindConferenceByPath(ctx, s.Host.SysopBase))
    FatalError(ctx, "Sysop message base [" + s.Host.SysopBase + "] not specified as a conference");
}

// The display file of the board: the ANSI form for a caller with ANSI,
// else (or when there is none) the plain .BBS form; empty when neither.
std::string FindDisplayFile(Context& ctx, const std::string& configured, const char* fallback) {
  std::string name = configured.empty() ? std::string(fallback) : configured;
  std::string found;
  // With the name "GTWELCOM.CBS", a caller with ANSI gets that file if it exists and otherwise
  // "GTWELCOM.BBS". A caller without ANSI goes straight to the .BBS name.
  if (ctx.session.CallerHasAnsi) found = FindHostFile(ctx, name);
  if (found.empty()) found = FindHostFile(ctx, ChangeExtension(name, ".BBS"));
  return found;
}

// PKZIP, PKUNZIP and one of the three Zmodem programs are required, and the run ends without them.
// ARJ, LHA and HSLINK are optional and add their letter when found. Letters are put in front, so
// finding both ARJ and LHA makes the list start with "LA". A second run on the same session would
// insert them again.
void FindExternalPrograms(Context& ctx) {
  Session& s = ctx.session;
  dos::ProgramFinder search(s.DosPath);  // each directory listed once for all
  auto find = [&](const char* name) { return FindExternalProgram(s, search, name); };
  s.ZipPath = find("PKZIP.EXE");
  if (s.ZipPath.empty()) FatalError(ctx, "PKZIP.EXE not found in DOS path");
  s.UnzipPath = find("PKUNZIP.EXE");
  if (s.UnzipPath.empty()) FatalError(ctx, "PKUNZIP.EXE not found in DOS path");
  s.ArjPath = find("ARJ.EXE");
  if (!s.ArjPath.empty()) s.ArchiverLetters.insert(0, "A");
  s.LhaPath = find("LHARC.EXE");
  if (s.LhaPath.empty()) s.LhaPath = find("LHA.EXE");
  if (!s.LhaPath.empty()) s.ArchiverLetters.insert(0, "L");
  s.ZmodemPath = find("GSZ.EXE");
  if (s.ZmodemPath.empty()) s.ZmodemPath = find("DSZ.EXE");
  if (s.ZmodemPath.empty()) s.ZmodemPath = find("DSZ.COM");
  if (s.ZmodemPath.empty()) FatalError(ctx, "GSZ.EXE, DSZ.EXE or DSZ.COM not found in DOS path");
  // This letter depends on an option and not on a program of its own.
  if (s.Opt.YmodemG) s.ProtocolLetters.insert(0, "G");
  s.HsLinkPath = find("HSLINK.EXE");
  if (!s.HsLinkPath.empty()) s.ProtocolLetters.insert(0, "H");
}

void ReportTimeAndAuthorities(Context& ctx) {
  Session& s = ctx.session;
  DoorConfig& cfg = ctx.config;
  const ColourTable& c = s.Colours;
  const int left = ctx.terminal.TimeLeft;
  SendText(ctx, c.ColourText + " Time left: " + c.ColourValue + std::to_string(left) + c.ColourText +
                    " minute" + (left == 1 ? "" : "s") + "\r\n");

  if (ctx.board.IsSysop)
    SendText(ctx, "\r\n" + c.ColourBold + c.ColourRed + "Sysop authorities acknowledged" + "\r\n");
  if (cfg.PersonalConference) {
    // "$$" goes in front of the configured nets, so "1 2" becomes "$$ 1 2" and an empty list
    // becomes "$$". This has to precede the test of NetStatusCaller, which it switches on, so that
    // the message below shows the final list.
    cfg.NetStatusNets = cfg.NetStatusNets.empty() ? "$$" : "$$ " + cfg.NetStatusNets;
    cfg.NetStatusCaller = true;
  }
  if (cfg.NetStatusCaller)
    SendText(ctx, "\r\n" + c.ColourBold + c.ColourRed + "Net status authorities acknowledged: " +
                      cfg.NetStatusNets + (s.Opt.NetStatusPrivate ? "  (Private Included)" : "") +
                      "\r\n");
}

// The caller's stored settings against what this board can serve; the
// record is written through the held control file, which is let go.
void FitCallerSettings(Context& ctx, HeldControlFile& controlFile) {
  const Session& s = ctx.session;
  ControlRecord& r = ctx.control;
  auto warn = [&](const char* what) {
    const ColourTable& c = s.Colours;
    SendText(ctx, "\r\n" + c.ColourBold + c.ColourRed + "WARNING: " + what + " is not available" +
                      "\r\n");
  };
  // The letter lists must be complete by now, so FindExternalPrograms has to run first; otherwise
  // a choice this board does serve would be replaced and the caller warned.
  if (s.ProtocolLetters.find(r.Protocol) == std::string::npos) {
    warn("Your transfer protocol");
    r.Protocol = 'Z';
  }
  if (s.ArchiverLetters.find(r.Archiver) == std::string::npos) {
    warn("Your archiving method");
    r.Archiver = 'Z';
  }
  // The board's maxima are already scaled to the connection here. A stored 500 against a maximum
  // of 400 becomes 400, while a stored 100 stays as it is.
  r.MaxPerConference = std::min(r.MaxPerConference, ctx.config.BoardMaxPerConference);
  r.MaxPerPacket = std::min(r.MaxPerPacket, ctx.config.BoardMaxPerPacket);
  FinishCallerRecord(ctx, controlFile);
}

}  // namespace

std::string FindExternalProgram(const Session& s, dos::ProgramFinder& search, std::string_view name) {
  // An installed door's own stand-ins come first, so that they never have
  // to be on the sysop's PATH.
  std::string own = s.PrivateDir.empty() ? std::string() : search.FindIn(name, s.PrivateDir);
  return own.empty() ? search.Find(name) : own;
}

void OpenConferenceBases(Context& ctx) {
  // Entries are taken by reference, so what the two calls fill in stays in the table.
  for (Conference& conf : ctx.conferences.Entries) {
    SpinProgressByTime(ctx);
    OpenConferenceBase(ctx, conf);
    (void)FindCallerPointer(ctx, conf);  // an entry it cannot read stays not joined
  }
}

void ApplyLaunch(Context& ctx, const Launch& launch) {
  Session& s = ctx.session;
  const LaunchCaller& c = launch.Caller;
  s.CallerName = c.Name;
  s.CallerKey = c.Key;
  s.Authorities = c.Authorities;
  s.PortSpeed = c.PortSpeed;
  s.ConnectSpeed = c.ConnectSpeed;
  s.PortSpeedText = NumberText(c.PortSpeed);
  s.ConnectSpeedText = NumberText(c.ConnectSpeed);
  s.LocalSession = c.Local;
  s.CallerHasAnsi = c.HasAnsi;
  s.TimeLimit = c.TimeLimit;
  s.LogonMinute = c.LogonMinute;
  s.PrepackMode = c.Prepack;
  s.PrepackCommand = c.PrepackCommand;
  s.ForcedFormat = c.Format;
  s.Opt = launch.Opt;
  s.Host.NodeNumber = launch.Node;
  s.Host.ComPort = static_cast<uint8_t>(launch.Line.Port);
  // Both builders read the session, so they come after the copying above.
  BuildColourTable(s);
  BuildPromptTexts(s);
}

Launch StartSession(Context& ctx, const Launch& launch) {
  ApplyLaunch(ctx, launch);
  Session& s = ctx.session;

  ClearMirror(ctx);
  DrawStatusFrame(ctx);
  ClockTick(ctx);

  FindCaller(ctx);
  ReadSchedule(ctx);
  ReadPasswords(ctx);
  ReadDoorConfig(ctx);
  // Scaled once, between the reading of the configuration and the comparison in FitCallerSettings.
  // Scaling again would multiply again: 100 at 9600 bps would go from 400 to 1600.
  ctx.config.BoardMaxPerConference = ScaleToSpeed(ctx.config.BoardMaxPerConference, s.ConnectSpeed);
  ctx.config.BoardMaxPerPacket = ScaleToSpeed(ctx.config.BoardMaxPerPacket, s.ConnectSpeed);

  OpenCallerLine(ctx, launch.Line);
  PrepareWorkDir(ctx, launch.WorkDrive);
  Greet(ctx);
  LoadConferences(ctx);

  CallerLookup found = FindOrCreateCaller(ctx);  // KAVEL.CTL stays locked until FitCallerSettings
  s.WelcomeFile = FindDisplayFile(ctx, ctx.config.WelcomeFile, "GTWELCOM.CBS");
  s.NewsFile = FindDisplayFile(ctx, ctx.config.NewsFile, "GTBULLET.CBS");
  s.GoodbyeFile = FindDisplayFile(ctx, ctx.config.GoodbyeFile, "GTBYE.CBS");
  FindExternalPrograms(ctx);
  OpenConferenceBases(ctx);
  MakeUserSettingsDir(ctx);
  LoadConferenceSettings(ctx);
  LoadPacketFormat(ctx);
  ParseTimeBank(ctx);

  ReportTimeAndAuthorities(ctx);
  FitCallerSettings(ctx, found.ControlFile);

  SendText(ctx, s.Colours.ColourReset);
  // Help is shown after FitCallerSettings has let the control file go, so other nodes do not wait
  // for KAVEL.CTL while this text goes out.
  if (found.Status == CallerCreated) ShowHelp(ctx, "$newuser", false);
  if (found.Status == CallerUpgraded) ShowHelp(ctx, "$upgrade", false);

  Launch started = launch;
  started.Caller.Name = s.CallerName;
  started.Caller.Class = s.CallerClass;
  started.Status = found.Status;
  return started;
}

}  // namespace kavel
