#include "door/download/packet_sender.h"

#include <string>
#include <vector>

#include "door/core/context.h"
#include "door/core/door_output.h"
#include "door/data/control_file.h"
#include "door/data/file_access.h"
#include "door/data/host_users.h"
#include "door/data/joins.h"
#include "door/download/packet_builder.h"
#include "door/download/packet_text.h"
#include "door/external/local_copy.h"
#include "door/external/program_runner.h"
#include "door/external/transfer_programs.h"
#include "door/records/text_helpers.h"
#include "door/terminal/activity_log.h"
#include "door/terminal/auto_logoff.h"
#include "door/terminal/clock.h"
#include "door/terminal/countdown.h"
#include "door/terminal/output.h"
#include "door/upload/rep_receive.h"
#include "platform/dos.h"

namespace kavel {

namespace {

std::string Plural(uint64_t n) { return n == 1 ? "" : "s"; }


uint64_t FileSize(std::string_view path, bool& found) {
  std::vector<dos::DirEntry> entries;
  (void)dos::FindFiles(path, entries);  // none found on an error
  found = !entries.empty();
  return found ? entries.front().Size : 0;
}

std::string TagListPath(const Context& ctx) { return ctx.session.HostDir + "\\GT_TAG.LST"; }

// A tagged file that went into the transfer: its GT_TAG.LST line as
// GT_XMIT.LST holds it.
struct TaggedFile {
  std::string Line;
  std::string Name;
  uint64_t Size = 0;
};

// The packet and the accepted tagged files of one send.
struct Send {
  std::string PacketName;
  TransferTotals Totals;
  std::vector<std::string> TransmitList;  // KAVEL.LST
  std::vector<uint64_t> TransmitSizes;    // the size of each listed file
  std::vector<std::string> TransferList;  // GT_XMIT.LST
  std::vector<TaggedFile> Tagged;
};

void AddTaggedFiles(Context& ctx, Send& send) {
  std::vector<std::string> lines;
  if (!ReadTextLines(ctx, TagListPath(ctx), lines)) return;
  for (const std::string& line : lines) {
    size_t space = line.rfind(' ');
    std::string path = space == std::string::npos ? line : line.substr(space + 1);
    if (path.empty()) continue;
    size_t slash = path.rfind('\\');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    bool found = false;
    uint64_t size = FileSize(path, found);
    // A file that is gone cannot be sent; the transfer goes on without it.
    if (!found) continue;
    // Whether the files database marks the file free is not known here:
    // every tagged file counts against the allowance.
    if (CheckDownload(ctx, send.Totals, name, size, false, true) != DownloadCheck::Accepted) continue;
    send.TransmitList.push_back(path);
    send.TransmitSizes.push_back(size);
    send.TransferList.push_back(line);
    send.Tagged.push_back({line, name, size});
  }
}

// Enter starts, H starts and hangs up afterwards (hangUpAfter), Esc
// cancels; the end of the count starts too. False for Esc.
bool StartPrompt(Context& ctx, bool& hangUpAfter) {
  const Session& s = ctx.session;
  const bool hangUpOffered = s.Opt.GoodbyeCommand;
  std::string prompt = s.Colours.ColourReset + "\r\n" + s.Prompts.EnterPrompt;
  if (hangUpOffered) prompt += ", " + s.Prompts.HangupHint + "after";
  char key = 0;
  bool pressed = Countdown(ctx, prompt, hangUpOffered ? "\rH\x1b" : "\r\x1b", key);
  if (pressed && key == '\x1b') return false;
  if (pressed && key == 'H') hangUpAfter = true;
  return true;
}

// A local send writes into the download directory; one that is missing
// or is a file fails here, naming it, before anything is copied.
bool DownloadDirReady(Context& ctx) {
  const std::string& dir = ctx.session.DownloadDir;
  if (dos::DirectoryExists(dir)) return true;
  const std::string text = "WARNING: Download directory [" + dir + "] " +
                           (dos::FileExists(dir) ? "is not a directory" : "does not exist");
  RedLine(ctx, text, LineBreak::Before);
  WriteLog(ctx, text);
  return false;
}

// The transfer program's result; of a local send, the copies': their
// seconds together, and the first failure. The copy that brings an HS/Link
// REP back is `rep`.
ProgramResult RunTransfer(Context& ctx, const Send& send, ProgramResult& rep) {
  const Session& s = ctx.session;
  const char protocol = ctx.control.Protocol;
  const std::string repName = ctx.config.BoardId + ".REP";
  if (s.LocalSession) {
    if (!DownloadDirReady(ctx)) return ProgramResult{};
    // The tagged files are copied beside the packet: on success their tags
    // are deleted and they are charged, so they must have been delivered.
    ProgramResult copies;
    copies.ExitCode = 0;
    copies.Seconds = 0;
    for (size_t i = 0; i < send.TransmitList.size() && copies.ExitCode == 0; ++i) {
      const std::string& path = send.TransmitList[i];
      ProgramResult copy = RunProgram(ctx, CommandInterpreter(ctx), LocalSendTail(ctx, path));
      copies.Seconds += copy.Seconds;
      copies.ExitCode = copy.ExitCode;
      copies.Errors = std::move(copy.Errors);
      const std::string target = LocalSendTarget(ctx, path);
      if (copies.ExitCode == 0 && !CopiedWhole(target, send.TransmitSizes[i])) {
        (void)dos::DeleteFile(target);  // the copy counts as failed either way
        copies.ExitCode = CopyIncomplete;
      }
    }
    if (protocol == 'H' && copies.ExitCode == 0)
      rep = RunProgram(ctx, CommandInterpreter(ctx), LocalReceiveTail(ctx, repName));
    rep.Seconds = copies.Seconds;
    return copies;  // the copies out decide
  }
  ProgramResult result;
  if (protocol == 'H') {
    (void)dos::DeleteFile(s.WorkDir + "\\" + repName);  // there is none unless an earlier transfer left one
    result = RunProgram(ctx, s.HsLinkPath, HsLinkSendTail(ctx));
  } else {
    result = RunProgram(ctx, s.ZmodemPath, DszSendTail(ctx, protocol, send.PacketName));
  }
  PauseAfterTransfer(ctx);
  rep.Seconds = result.Seconds;
  return result;
}

// The host's GT.LOG lines of a transfer that carried tagged files.
void LogTaggedFiles(Context& ctx, const Send& send, uint32_t run, uint64_t rate) {
  const Session& s = ctx.session;
  const std::string stamp = HostLogStamp(ClockNow(ctx));
  const std::string time = NumberText(run / 3600) + ":" + ZeroPad(NumberText(run / 60 % 60), 2) + "." +
                           ZeroPad(NumberText(run % 60), 2);
  std::vector<std::string> lines;
  lines.push_back(stamp + "   " + (ctx.control.Protocol == 'H' ? "HS/LINK" : "ZMODEM") + " TX: " +
                  NumberText(send.Totals.Files) + " FILES  " + NumberText(send.Totals.TaggedBytes) + " BYTES  " +
                  time + " TIME  " + NumberText(rate) + " CPS");
  for (const TaggedFile& f : send.Tagged) {
    std::string size = f.Line.substr(0, f.Line.find(' '));
    lines.push_back(stamp + "     " + PadRight(f.Name, 12) + PadLeft(StripZeros(size), 9));
  }
  CloseLog(ctx);  // the door's own log may be this very file
  TextFile file;
  const std::string path = s.Host.LogDir + "\\GT.LOG";
  uint16_t e = OpenText(ctx, file, path, TextAppend, OnFailure::Report);
  if (e == dos::FileNotFound) e = OpenText(ctx, file, path, TextCreate, OnFailure::Report);
  if (e != 0) return;
  for (const std::string& line : lines) (void)file.WriteLine(line);  // the host's log: best effort
  CloseText(ctx, file);
}

void SettleTimeBank(Context& ctx, uint32_t countedK, uint32_t countedFiles) {
  const TimeBankRates& bank = ctx.session.TimeBank;
  if (!bank.BankOn) return;
  const ColourTable& c = ctx.session.Colours;
  HostUser& user = ctx.hostUser;
  auto credits = [&](uint32_t n, const char* before, const char* after) {
    SendText(ctx, "\r\n" + c.ColourText + before + c.ColourValue + NumberText(n) + c.ColourText + " credit" +
                      Plural(n) + after);
  };

  uint64_t withdrawal = (static_cast<uint64_t>(countedK) * bank.WithdrawPerK + 50) / 100 +
                        static_cast<uint64_t>(countedFiles) * bank.WithdrawPerFile;
  const uint32_t withdrawRoom = user.BankWithdrawals < bank.WithdrawCap ? bank.WithdrawCap - user.BankWithdrawals : 0;
  if (withdrawal > withdrawRoom) withdrawal = withdrawRoom;
  if (withdrawal > user.BankCredits) withdrawal = user.BankCredits;
  if (withdrawal > 0) {
    user.BankCredits = static_cast<uint16_t>(user.BankCredits - withdrawal);
    user.BankWithdrawals = static_cast<uint16_t>(user.BankWithdrawals + withdrawal);
    credits(static_cast<uint32_t>(withdrawal), "Withdrawing ", " from time bank account");
  }

  uint64_t deposit = (static_cast<uint64_t>(ctx.download.PacketMessages) * bank.DepositPerMessage + 50) / 100;
  const uint32_t depositRoom = user.BankDeposits < bank.DepositCap ? bank.DepositCap - user.BankDeposits : 0;
  if (deposit > depositRoom) deposit = depositRoom;
  if (deposit > 65535u - user.BankCredits) deposit = 65535u - user.BankCredits;
  if (deposit > 0) {
    user.BankCredits = static_cast<uint16_t>(user.BankCredits + deposit);
    user.BankDeposits = static_cast<uint16_t>(user.BankDeposits + deposit);
    credits(static_cast<uint32_t>(deposit), "Depositing ", " into time bank account");
    ctx.download.PacketMessages = 0;  // a resend of this packet earns nothing
  }
}

uint16_t AddWord(uint16_t a, uint64_t b) {
  uint64_t sum = a + b;
  return static_cast<uint16_t>(sum > 65535 ? 65535 : sum);
}

// The transfer went through: pointers, accounts and the host's logs. An
// HS/Link REP that came along (`rep`) is read last. When the pointers
// cannot be committed, nothing of the download is counted and it failed.
DownloadOutcome CommitTransfer(Context& ctx, const Send& send, uint32_t run, ProgramResult rep) {
  const Session& s = ctx.session;
  const ColourTable& c = s.Colours;
  const TransferTotals& t = send.Totals;

  const uint32_t countedK = static_cast<uint32_t>((t.CountedBytes + 512) / 1024);
  const uint32_t seconds = run == 0 ? 1 : run;
  const uint64_t rate = (t.PacketBytes + t.TaggedBytes) / seconds;
  std::string report = "Transmitted " + NumberText(t.PacketBytes) + " bytes of [" + send.PacketName + "]";
  if (!s.LocalSession) {
    report += " at " + NumberText(rate) + " cps";
    SendText(ctx, "\r\n" + c.ColourText + "Average transfer speed: " + c.ColourValue + NumberText(rate) +
                      c.ColourText + " bytes/second" + "\r\n");
  }
  WriteLog(ctx, report);

  if (uint16_t e = CommitPointers(ctx, true); e != 0) {
    WriteLog(ctx, "I/O error [" + NumberText(e) + "] on file [" + DataFilePath(ctx, "", KindUserSettings) + "]");
    RedLine(ctx, "WARNING: " + send.PacketName + " file download failed", LineBreak::Before);
    ctx.download.LastTransferSucceeded = false;
    return DownloadOutcome::Failed;
  }
  (void)dos::DeleteFile(TagListPath(ctx));  // there is none when no file was tagged
  if (!send.Tagged.empty()) LogTaggedFiles(ctx, send, run, rate);
  if (s.HostFileDatabase) RunAccounting(ctx);

  ctx.control.LastDownload = PackDateTime(ClockNow(ctx));
  ctx.control.KbDownloaded += static_cast<int32_t>((t.PacketBytes + 512) / 1024);
  WriteCallerRecord(ctx);

  SettleTimeBank(ctx, countedK, t.CountedFiles);
  HostUser& user = ctx.hostUser;
  user.KbTotal = AddWord(user.KbTotal, countedK);
  user.KbToday = AddWord(user.KbToday, countedK);
  user.FilesTotal = AddWord(user.FilesTotal, t.CountedFiles);
  PutHostUser(ctx);

  if (ctx.control.Protocol == 'H' && ReadUploadedPacket(ctx, std::move(rep)) == UploadOutcome::Failed)
    return DownloadOutcome::Failed;
  return DownloadOutcome::Sent;
}

}  // namespace

std::string PacketFileName(const Context& ctx) {
  std::string name = ctx.config.BoardId + ".QWK";
  const uint16_t built = ctx.download.PacketsBuilt;
  if (built >= 2 && built <= 10) name.back() = static_cast<char>('0' + built - 1);
  return name;
}

DownloadOutcome CompressPacket(Context& ctx) {
  const ColourTable& c = ctx.session.Colours;
  SendText(ctx, "\r\n" + c.ColourText + "Compressing QWK packet..." + "\r\n" +
                    "This may take a while, please remain online" + "\r\n");
  ++ctx.download.PacketsBuilt;
  const char archiver = ctx.control.Archiver;
  (void)dos::ChangeDir(ctx.session.WorkDir);  // entered at start-up; this only makes sure
  ProgramResult packed = RunProgram(ctx, PackProgram(ctx, archiver), PackTail(archiver, PacketFileName(ctx)));
  const uint16_t code = packed.ExitCode;
  if (!ProgramSucceeded(code)) {
    RedLine(ctx, "Compression program exited with errorlevel " + NumberText(code), LineBreak::Before);
    WriteLog(ctx, "Error [" + NumberText(code) + "] executing " + ArchiverTag(archiver));
    LogProgramErrors(ctx, packed);
    return DownloadOutcome::Failed;
  }
  return SendPacket(ctx);
}

DownloadOutcome SendPacket(Context& ctx) {
  const Session& s = ctx.session;
  DownloadState& d = ctx.download;
  Send send;
  send.PacketName = PacketFileName(ctx);
  const std::string packetPath = s.WorkDir + "\\" + send.PacketName;
  bool found = false;
  const uint64_t size = FileSize(packetPath, found);

  if (CheckDownload(ctx, send.Totals, send.PacketName, size, true, false) != DownloadCheck::Accepted) {
    d.BuildNeeded = false;
    return DownloadOutcome::Failed;
  }
  send.TransmitList.push_back(send.PacketName);
  send.TransmitSizes.push_back(size);
  send.TransferList = {TransferListCallerLine(ctx), TransferListFileLine(size, packetPath)};
  if (d.TaggedFiles) AddTaggedFiles(ctx, send);
  WritePacketText(ctx, "KAVEL.LST", send.TransmitList);
  WriteTransferList(ctx, send.TransferList);

  bool hangUpAfter = false;
  if (!ctx.control.AutoDownload && !s.PrepackMode && !StartPrompt(ctx, hangUpAfter)) {
    DeleteTransferList(ctx);
    return DownloadOutcome::NotSent;
  }
  if (ctx.control.AutoLogoff) hangUpAfter = true;

  const ColourTable& c = s.Colours;
  if (ctx.control.Protocol == 'H')
    SendText(ctx, "\r\n" + c.ColourText + "Permission granted to receive simultaneously: " + c.ColourValue +
                      ctx.config.BoardId + ".REP" + "\r\n");
  // A prepack run copies the packet: there is nobody to begin or abort.
  if (!s.PrepackMode)
    SendText(ctx, "\r\n" + c.ColourValue + "TRANSMIT" + s.Prompts.CountdownText + " " + s.Prompts.AbortHint +
                      "\r\n" + c.ColourReset);
  ProgramResult rep;
  rep.ExitCode = 0;
  ProgramResult sent = RunTransfer(ctx, send, rep);

  DownloadOutcome outcome = DownloadOutcome::Failed;
  const uint16_t code = sent.ExitCode;
  if (!ProgramSucceeded(code)) {
    RedLine(ctx, "WARNING: " + send.PacketName + " file download failed", LineBreak::Before);
    if (!s.LocalSession) WriteLog(ctx, "Error [" + NumberText(code) + "] executing " + ProtocolTag(ctx.control.Protocol));
    LogProgramErrors(ctx, sent);
    d.LastTransferSucceeded = false;
  } else {
    d.LastTransferSucceeded = true;
    if (s.LocalSession) {
      // The sysop's own run: where the copy went, the Linux path with it.
      const std::string copied = s.DownloadDir + "\\" + send.PacketName;
      const std::string text = "Packet copied to " + copied + " (" + dos::NativeSpelling(copied) + ")";
      SendText(ctx, "\r\n" + c.ColourText + text + c.ColourReset + "\r\n");
      WriteLog(ctx, text);
    }
    outcome = CommitTransfer(ctx, send, sent.Seconds, std::move(rep));
  }
  // Cleared before the hang-up prompt, which may end the call.
  DeleteTransferList(ctx);
  d.BuildNeeded = false;
  if (d.LastTransferSucceeded) AutoLogoffPrompt(ctx, hangUpAfter);
  return outcome;
}

}  // namespace kavel
