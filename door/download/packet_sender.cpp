#include "door/download/packet_sender.h"

#include <cerrno>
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

// The files of one send: KAVEL.LST, their sizes, GT_XMIT.LST.
struct SendLists {
  std::vector<std::string> Transmit;
  std::vector<uint64_t> Sizes;
  std::vector<std::string> Transfer;
};

void AddTaggedFiles(Context& ctx, SentPacket& send, SendLists& lists) {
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
    lists.Transmit.push_back(path);
    lists.Sizes.push_back(size);
    lists.Transfer.push_back(line);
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

// What a transfer came to: the transfer program's result, or of a local
// send the copies' (their seconds together, and the first failure); the
// copy that brought an HS/Link REP back.
struct Transfer {
  ProgramResult Sent;
  ProgramResult Reply;
  bool NoDownloadDirectory = false;
  std::vector<std::string> Copies;  // what a local send put into the download directory
  std::string NotCopied;            // the file whose copy failed
  bool CutShort = false;            // its copy ended with 0 but is not whole
};

Transfer RunTransfer(Context& ctx, const SendLists& lists, const std::string& packetName,
                     const std::function<void()>& whileSending) {
  const Session& s = ctx.session;
  const char protocol = ctx.control.Protocol;
  const std::string repName = ReplyPacketName(ctx);
  Transfer t;
  t.Reply.ExitCode = 0;
  if (s.LocalSession) {
    if (!DownloadDirReady(ctx)) {
      t.NoDownloadDirectory = true;
      return t;
    }
    // The tagged files are copied beside the packet: on success their tags
    // are deleted and they are charged, so they must have been delivered.
    ProgramResult& copies = t.Sent;
    copies.ExitCode = 0;
    copies.Seconds = 0;
    for (size_t i = 0; i < lists.Transmit.size() && copies.ExitCode == 0; ++i) {
      const std::string& path = lists.Transmit[i];
      ProgramResult copy = RunProgram(ctx, CommandInterpreter(ctx), LocalSendTail(ctx, path), ProgramInput::Null,
                                      i == 0 ? whileSending : nullptr);
      copies.Seconds += copy.Seconds;
      copies.ExitCode = copy.ExitCode;
      copies.Errors = std::move(copy.Errors);
      const std::string target = LocalSendTarget(ctx, path);
      if (copies.ExitCode == 0 && !CopiedWhole(target, lists.Sizes[i])) {
        (void)dos::DeleteFile(target);  // the copy counts as failed either way
        copies.ExitCode = CopyIncomplete;
        t.CutShort = true;
      }
      if (copies.ExitCode == 0) t.Copies.push_back(target);
      else t.NotCopied = path;
    }
    if (protocol == 'H' && copies.ExitCode == 0)
      t.Reply = RunProgram(ctx, CommandInterpreter(ctx), LocalReceiveTail(ctx, repName));
    t.Reply.Seconds = copies.Seconds;
    return t;  // the copies out decide
  }
  if (protocol == 'H') {
    (void)dos::DeleteFile(s.WorkDir + "\\" + repName);  // there is none unless an earlier transfer left one
    t.Sent = RunProgram(ctx, s.HsLinkPath, HsLinkSendTail(ctx), ProgramInput::Null, whileSending);
  } else {
    t.Sent = RunProgram(ctx, s.ZmodemPath, DszSendTail(ctx, protocol, packetName), ProgramInput::Null, whileSending);
  }
  PauseAfterTransfer(ctx);
  t.Reply.Seconds = t.Sent.Seconds;
  return t;
}

// The last line a program wrote to its standard error: the reason its
// failure came to.
std::string LastErrorLine(std::string errors) {
  while (!errors.empty() && (errors.back() == '\n' || errors.back() == '\r' || errors.back() == ' ')) errors.pop_back();
  return errors.substr(errors.rfind('\n') + 1);  // from 0 when there is one line
}

// Why a local send's copy failed, logged and returned: the copy program's
// words, or what the door saw of it.
std::string LogFailedCopy(Context& ctx, Transfer& t) {
  const std::string& dir = ctx.session.DownloadDir;
  std::string cause = LastErrorLine(t.Sent.Errors);
  const bool told = !cause.empty();
  if (!told)
    cause = t.CutShort ? "the copy ended with 0 but is not whole"
                       : "the copy ended with errorlevel " + NumberText(t.Sent.ExitCode);
  WriteLog(ctx, t.NotCopied + " not copied into " + dir + " (" + dos::NativeSpelling(dir) + ")" +
                    (told ? "" : ": " + cause));
  LogProgramErrors(ctx, t.Sent);
  return cause;
}

// A local send whose download does not count takes back what it copied:
// the pointers did not move, so the next packet brings those messages
// again. False when a copy is left behind.
bool TakeBackCopies(Context& ctx, const std::vector<std::string>& copies) {
  const ColourTable& c = ctx.session.Colours;
  bool gone = true;
  for (const std::string& path : copies) {
    const std::string native = dos::NativeSpelling(path);
    std::string text;
    const dos::Result e = dos::DeleteFile(path);
    const int err = errno;
    if (e.Failed() && dos::FileExists(path)) {
      text = "Cannot remove " + path + " (" + dos::ErrorFacts(path, e, err) + "); the download does not count";
      gone = false;
    } else {
      text = "Removed " + path + " (" + native + "): the download does not count";
    }
    SendText(ctx, "\r\n" + c.ColourText + text + c.ColourReset + "\r\n");
    WriteLog(ctx, text);
  }
  return gone;
}

// The host's GT.LOG lines of a transfer that carried tagged files.
void LogTaggedFiles(Context& ctx, const SentPacket& send, uint32_t run, uint64_t rate) {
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
  dos::Result e = OpenText(ctx, file, path, TextAppend);
  if (e == dos::FileNotFound) e = OpenText(ctx, file, path, TextCreate);
  if (e.Failed()) return;
  for (const std::string& line : lines) (void)file.WriteLine(line);  // the host's log: best effort
  CloseText(ctx, file);
}

// True when the packet's `messages` were paid for.
bool SettleTimeBank(Context& ctx, uint32_t countedK, uint32_t countedFiles, uint32_t messages) {
  const TimeBankRates& bank = ctx.session.TimeBank;
  if (!bank.BankOn) return false;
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

  uint64_t deposit = (static_cast<uint64_t>(messages) * bank.DepositPerMessage + 50) / 100;
  const uint32_t depositRoom = user.BankDeposits < bank.DepositCap ? bank.DepositCap - user.BankDeposits : 0;
  if (deposit > depositRoom) deposit = depositRoom;
  if (deposit > 65535u - user.BankCredits) deposit = 65535u - user.BankCredits;
  if (deposit > 0) {
    user.BankCredits = static_cast<uint16_t>(user.BankCredits + deposit);
    user.BankDeposits = static_cast<uint16_t>(user.BankDeposits + deposit);
    credits(static_cast<uint32_t>(deposit), "Depositing ", " into time bank account");
    return true;
  }
  return false;
}

uint16_t AddWord(uint16_t a, uint64_t b) {
  uint64_t sum = a + b;
  return static_cast<uint16_t>(sum > 65535 ? 65535 : sum);
}

}  // namespace

CompressedPacket CompressPacket(Context& ctx, const PacketBuild& build, uint16_t buildsBefore) {
  const ColourTable& c = ctx.session.Colours;
  SendText(ctx, "\r\n" + c.ColourText + "Compressing " + build.FormatName + " packet..." + "\r\n" +
                    "This may take a while, please remain online" + "\r\n");
  CompressedPacket packed;
  packed.Builds = static_cast<uint16_t>(buildsBefore + 1);
  packed.ArchiveName = build.ArchiveName;
  const char archiver = ctx.control.Archiver;
  (void)dos::ChangeDir(ctx.session.WorkDir);  // entered at start-up; this only makes sure
  ProgramResult run = RunProgram(ctx, PackProgram(ctx, archiver), PackTail(archiver, packed.ArchiveName));
  const uint16_t code = run.ExitCode;
  if (!ProgramSucceeded(code)) {
    RedLine(ctx, "Compression program exited with errorlevel " + NumberText(code), LineBreak::Before);
    WriteLog(ctx, "Error [" + NumberText(code) + "] executing " + ArchiverTag(archiver));
    LogProgramErrors(ctx, run);
    return packed;
  }
  packed.Packed = true;
  return packed;
}

SentPacket SendPacket(Context& ctx, const PacketToSend& packet, const std::function<void()>& whileSending) {
  const Session& s = ctx.session;
  SentPacket send;
  send.ArchiveName = packet.ArchiveName;
  const std::string packetPath = s.WorkDir + "\\" + send.ArchiveName;
  bool found = false;
  const uint64_t size = FileSize(packetPath, found);

  if (CheckDownload(ctx, send.Totals, send.ArchiveName, size, true, false) != DownloadCheck::Accepted) {
    send.Result = SendResult::Refused;
    return send;
  }
  SendLists lists;
  lists.Transmit.push_back(send.ArchiveName);
  lists.Sizes.push_back(size);
  lists.Transfer = {TransferListCallerLine(ctx), TransferListFileLine(size, packetPath)};
  if (packet.TaggedFiles) AddTaggedFiles(ctx, send, lists);
  WritePacketText(ctx, "KAVEL.LST", lists.Transmit);
  // The host accounts for a transfer by this list: none goes without it.
  if (!WriteTransferList(ctx, lists.Transfer)) {
    const std::string path = TransferListPath(ctx);
    WriteLog(ctx, "Transfer list [" + path + "] could not be written (" + dos::NativeSpelling(path) + ")");
    RedLine(ctx, "WARNING: " + send.ArchiveName + " file download failed", LineBreak::Before);
    send.Result = SendResult::TransferListNotWritten;
    return send;
  }

  if (!ctx.control.AutoDownload && !s.PrepackMode && !StartPrompt(ctx, send.HangUpAfter)) {
    send.Result = SendResult::Cancelled;
    return send;
  }
  if (ctx.control.AutoLogoff) send.HangUpAfter = true;

  const ColourTable& c = s.Colours;
  if (ctx.control.Protocol == 'H')
    SendText(ctx, "\r\n" + c.ColourText + "Permission granted to receive simultaneously: " + c.ColourValue +
                      ReplyPacketName(ctx) + "\r\n");
  // A prepack run copies the packet: there is nobody to begin or abort.
  if (!s.PrepackMode)
    SendText(ctx, "\r\n" + c.ColourValue + "TRANSMIT" + s.Prompts.CountdownText + " " + s.Prompts.AbortHint +
                      "\r\n" + c.ColourReset);
  Transfer transfer = RunTransfer(ctx, lists, send.ArchiveName, whileSending);
  send.Seconds = transfer.Sent.Seconds;
  send.Reply = std::move(transfer.Reply);

  const uint16_t code = transfer.Sent.ExitCode;
  if (!ProgramSucceeded(code)) {
    RedLine(ctx, "WARNING: " + send.ArchiveName + " file download failed", LineBreak::Before);
    send.Result = transfer.NoDownloadDirectory ? SendResult::NoDownloadDirectory : SendResult::Failed;
    if (transfer.NoDownloadDirectory) return send;
    if (s.LocalSession) {
      send.Cause = LogFailedCopy(ctx, transfer);
      send.CopyLeft = !TakeBackCopies(ctx, transfer.Copies);
      return send;
    }
    WriteLog(ctx, "Error [" + NumberText(code) + "] executing " + ProtocolTag(ctx.control.Protocol));
    LogProgramErrors(ctx, transfer.Sent);
    return send;
  }
  send.Copies = std::move(transfer.Copies);
  if (s.LocalSession) {
    // The sysop's own run: where the copy went, the Linux path with it.
    const std::string copied = s.DownloadDir + "\\" + send.ArchiveName;
    const std::string text = "Packet copied to " + copied + " (" + dos::NativeSpelling(copied) + ")";
    SendText(ctx, "\r\n" + c.ColourText + text + c.ColourReset + "\r\n");
    WriteLog(ctx, text);
  }
  send.Result = SendResult::Sent;
  return send;
}

std::string CommittedPacket::Cause() const {
  return "I/O error [" + NumberText(Error.Code()) + "] on file [" + File + "] (" + dos::ErrorFacts(File, Error, Errno) + ")";
}

CommittedPacket CommitTransfer(Context& ctx, const SentPacket& sent, uint32_t messages, SettingsDraft* drafted) {
  const Session& s = ctx.session;
  const ColourTable& c = s.Colours;
  const TransferTotals& t = sent.Totals;
  const uint32_t run = sent.Seconds;

  const uint32_t countedK = static_cast<uint32_t>((t.CountedBytes + 512) / 1024);
  const uint32_t seconds = run == 0 ? 1 : run;
  const uint64_t rate = (t.PacketBytes + t.TaggedBytes) / seconds;
  std::string report = "Transmitted " + NumberText(t.PacketBytes) + " bytes of [" + sent.ArchiveName + "]";
  if (!s.LocalSession) {
    report += " at " + NumberText(rate) + " cps";
    SendText(ctx, "\r\n" + c.ColourText + "Average transfer speed: " + c.ColourValue + NumberText(rate) +
                      c.ColourText + " bytes/second" + "\r\n");
  }
  WriteLog(ctx, report);

  CommittedPacket committed;
  if (dos::Result e = CommitPointers(ctx, true, drafted); e.Failed()) {
    committed.Errno = errno;  // of the write that failed, unless a later call set it
    committed.Error = e;
    committed.File = DataFilePath(ctx, "", KindUserSettings);
    WriteLog(ctx, committed.Cause());
    RedLine(ctx, "WARNING: " + sent.ArchiveName + " file download failed", LineBreak::Before);
    committed.CopyLeft = !TakeBackCopies(ctx, sent.Copies);
    return committed;
  }
  committed.Committed = true;
  (void)dos::DeleteFile(TagListPath(ctx));  // there is none when no file was tagged
  if (!sent.Tagged.empty()) LogTaggedFiles(ctx, sent, run, rate);
  if (s.HostFileDatabase) RunAccounting(ctx);

  ctx.control.LastDownload = PackDateTime(ClockNow(ctx));
  ctx.control.KbDownloaded += static_cast<int32_t>((t.PacketBytes + 512) / 1024);
  WriteCallerRecord(ctx);

  committed.Deposited = SettleTimeBank(ctx, countedK, t.CountedFiles, messages);
  HostUser& user = ctx.hostUser;
  user.KbTotal = AddWord(user.KbTotal, countedK);
  user.KbToday = AddWord(user.KbToday, countedK);
  user.FilesTotal = AddWord(user.FilesTotal, t.CountedFiles);
  PutHostUser(ctx);
  return committed;
}

}  // namespace kavel
