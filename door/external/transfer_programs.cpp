/*
 * Turns a caller's protocol and archiver letters and the session's settings into program command
 * tails, and decides whether a download may go ahead. The tails are built in layers: the port part
 * comes first, then the protocol suffix, then a file name or a list argument. The string builders
 * only read Context. The functions that act on the line, the screen or the disk stand apart: the
 * pause after a transfer, the accounting batch, the host's transfer list and the download check,
 * which adds each accepted file to totals the caller keeps.
 */
#include "door/external/transfer_programs.h"

#include <cctype>
#include <chrono>
#include <string>

#include "door/core/context.h"
#include "door/data/file_access.h"
#include "door/data/host_users.h"
#include "door/external/program_runner.h"
#include "door/line/serial_port.h"
#include "door/line/transfer_leftovers.h"
#include "door/records/text_helpers.h"
#include "door/terminal/clock.h"
#include "door/terminal/output.h"
#include "platform/dos.h"

namespace kavel {

namespace {

// The cast to unsigned char comes first because toupper is undefined for negative values, which a
// plain char above 0x7F may have.
char Upper(char letter) { return static_cast<char>(std::toupper(static_cast<unsigned char>(letter))); }

// Suffix is pasted directly behind the "s" or "r" of a DSZ command, so it may carry further
// options after a space. Letter must be upper case, since FindProtocol raises only the letter it
// is given.
struct ProtocolRow {
  char Letter;
  const char* Name;
  const char* Tag;
  const char* Suffix;
};

constexpr ProtocolRow Protocols[] = {
    {'B', "Y-Modem Batch", "[BYMODM]", "b"}, {'G', "Y-Modem G", "[YMODMG]", "b -g"},
    {'H', "HS/Link", "[HSLINK]", ""},        {'X', "X-Modem", "[XMODEM]", "x"},
    {'Y', "Y-Modem", "[YMODEM]", "x -k"},    {'Z', "Z-Modem", "[ZMODEM]", "z -m"},
};

// Returns null for an unknown letter; each caller supplies its own fallback text.
const ProtocolRow* FindProtocol(char letter) {
  for (const ProtocolRow& row : Protocols)
    if (row.Letter == Upper(letter)) return &row;
  return nullptr;
}

// A port outside 1 to 4 becomes 1. IrqConfigured and Irq index their arrays with port - 1 and
// check nothing themselves, so pass them only a number from here.
int ComPort(const Context& ctx) {
  int port = ctx.session.Host.ComPort;
  return port >= 1 && port <= 4 ? port : 1;
}

bool IrqConfigured(const Context& ctx, int port) {
  return ctx.external.PortIrqConfigured[static_cast<size_t>(port - 1)];
}

std::string Irq(const Context& ctx, int port) {
  return std::to_string(ctx.external.PortIrq[static_cast<size_t>(port - 1)]);
}

}  // namespace

std::string ProtocolName(char letter) {
  const ProtocolRow* row = FindProtocol(letter);
  return row ? row->Name : "";
}

std::string ProtocolTag(char letter) {
  const ProtocolRow* row = FindProtocol(letter);
  return row ? row->Tag : "[??????]";
}

// The Z-modem test looks at the row's letter, not the argument, so a lower-case 'z' obeys the
// option too.
std::string ProtocolSuffix(const Context& ctx, char letter) {
  const ProtocolRow* row = FindProtocol(letter);
  if (!row) return "";
  if (row->Letter == 'Z' && !ctx.session.Opt.ZmodemMoreOption) return "z";
  return row->Suffix;
}

// Recognises Y-modem by its suffix text, not by its letter: if "x -k" changes in the table, it
// must change here as well.
std::string ReceiveSuffix(const Context& ctx, char letter) {
  std::string suffix = ProtocolSuffix(ctx, letter);
  return suffix == "x -k" ? "c" : suffix;
}

std::string ArchiverName(char letter) {
  switch (Upper(letter)) {
    case 'Z': return "ZIP";
    case 'A': return "ARJ";
    case 'L': return "LZH";
    default: return "";
  }
}

std::string PackProgram(const Context& ctx, char letter) {
  const Session& s = ctx.session;
  switch (Upper(letter)) {
    case 'Z': return s.ZipPath;
    case 'A': return s.ArjPath;
    case 'L': return s.LhaPath;
    default: return "";
  }
}

// HsLinkPortPart compares this word with "sl" to choose its own option, so the text also serves as
// a flag.
std::string HandshakeWord(const Context& ctx) { return ctx.session.Opt.SlowHandshake ? "sl" : "bo"; }

// With an IRQ configured the port is given by base address and interrupt; otherwise its number
// alone has to do.
std::string DszPortPart(const Context& ctx) {
  const Session& s = ctx.session;
  int port = ComPort(ctx);
  std::string part = IrqConfigured(ctx, port)
                         ? "portx " + HexWord(PortBaseAddress(port)) + "," + Irq(ctx, port)
                         : "port " + std::to_string(port);
  return part + " sp " + s.PortSpeedText + " es 0 " + s.ConnectSpeedText + " ha " + HandshakeWord(ctx);
}

std::string HsLinkPortPart(const Context& ctx) {
  const Session& s = ctx.session;
  int port = ComPort(ctx);
  std::string part = IrqConfigured(ctx, port)
                         ? "-pb$" + HexWord(PortBaseAddress(port)) + " -pi" + Irq(ctx, port)
                         : "-p" + std::to_string(port);
  part += " -b" + s.PortSpeedText + " -e" + s.ConnectSpeedText;
  if (HandshakeWord(ctx) == "sl") part += " -hs";
  return part + " -u" + s.WorkDir;
}

// An unknown letter gets the ZIP tail here, whereas PackProgram gives it no program at all.
std::string PackTail(char archiver, std::string_view packetName) {
  std::string name(packetName);
  switch (Upper(archiver)) {
    case 'A': return "a " + name + " -e";
    case 'L': return "a -u -m " + name;
    default: return "-ex -o " + name;
  }
}

// ZIP files begin with "PK" and ARJ files with byte 0x60, the backquote. LHA archives have no
// fixed first byte, so they are what remains.
Unpacker UnpackerFor(char firstByte) {
  if (firstByte == 'P') return Unpacker::Zip;
  if (firstByte == '`') return Unpacker::Arj;
  return Unpacker::Lha;
}

std::string UnpackTail(Unpacker unpacker, std::string_view repName) {
  return (unpacker == Unpacker::Zip ? "-o " : "e ") + std::string(repName);
}

// With the work directory C:\KAVEL1.WRK this gives "@C:KAVEL.LST". No backslash may follow the
// colon, or the list would be looked for in the root.
std::string TransmitListArgument(const Context& ctx) {
  return "@" + ctx.session.WorkDir.substr(0, 2) + "KAVEL.LST";
}

// For 'y' the end reads " sx -k -S " and the packet's name; for 'z' with its option on, " sz -m -S
// " and the list argument.
std::string DszSendTail(const Context& ctx, char protocol, std::string_view packetName) {
  char p = Upper(protocol);
  std::string files = (p == 'X' || p == 'Y') ? std::string(packetName) : TransmitListArgument(ctx);
  return DszPortPart(ctx) + " s" + ProtocolSuffix(ctx, p) + " -S " + files;
}

std::string HsLinkSendTail(const Context& ctx) {
  return HsLinkPortPart(ctx) + " " + TransmitListArgument(ctx);
}

std::string DszReceiveTail(const Context& ctx, char protocol, std::string_view fileName) {
  return DszPortPart(ctx) + " r" + ReceiveSuffix(ctx, protocol) + " " + std::string(fileName);
}

std::string HsLinkReceiveTail(const Context& ctx) { return HsLinkPortPart(ctx); }

// The colon counts as a separator, so "C:A.QWK" also yields "A.QWK". Both "D:\DL" and "D:\DL\" as
// directory give "D:\DL\A.QWK".
std::string LocalSendTarget(const Context& ctx, std::string_view path) {
  const std::string& dir = ctx.session.DownloadDir;
  const size_t slash = path.find_last_of("\\/:");
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const bool separated = !dir.empty() && (dir.back() == '\\' || dir.back() == '/');
  return dir + (separated ? "" : "\\") + std::string(name);
}

// The /c makes the interpreter carry out this one copy and end, instead of waiting for input.
std::string LocalSendTail(const Context& ctx, std::string_view path) {
  return "/c copy " + std::string(path) + " " + LocalSendTarget(ctx, path);
}

// The target is the bare name, so the file lands in the current directory.
std::string LocalReceiveTail(const Context& ctx, std::string_view fileName) {
  std::string name(fileName);
  return "/c copy " + ctx.session.UploadDir + "\\" + name + " " + name;
}

std::string AccountingTail(std::string_view batchPath) { return "/c " + std::string(batchPath); }

bool ProgramSucceeded(uint16_t exitCode) { return exitCode == 0; }

bool UnzipSucceeded(uint16_t exitCode) { return exitCode == 0 || exitCode == 11; }

// The name is joined on without a separator, so either directory must already end in one. With
// nothing set the result is empty.
std::string CommandInterpreter(const Context& ctx) {
  const Session& s = ctx.session;
  if (!s.ShellPath.empty()) return s.ShellPath;
  const std::string& own = s.PrivateDir.empty() ? s.DoorDir : s.PrivateDir;
  return own.empty() ? std::string() : own + "command";
}

void PauseAfterTransfer(Context& ctx) {
  // When one side gives up, the other may go on sending (the rest of a
  // Z-modem stream, its retries): what arrives now is dropped, and the
  // pause lasts until the line has been quiet for a moment, so that none
  // of it is read as menu commands. A caller's side that never stops only
  // holds the door up to the limit.
  using Clock = std::chrono::steady_clock;
  const ExternalState& ext = ctx.external;
  const auto start = Clock::now();
  // Reaching this moment is necessary but not sufficient: the line must also have been quiet for
  // SettleQuietMs. With a pause of 2 s and a quiet time of 1 s, a byte at 1.8 s holds the door
  // until 2.8 s.
  const auto settled = start + std::chrono::milliseconds(ext.SettlePauseMs);
  const auto limit = start + std::chrono::milliseconds(ext.SettleLimitMs);
  auto lastByte = start;
  for (;;) {
    if (PortDiscardReceived(ctx) > 0) lastByte = Clock::now();
    const auto now = Clock::now();
    if (now >= limit || (now >= settled && now - lastByte >= std::chrono::milliseconds(ext.SettleQuietMs)))
      break;
    ClockTick(ctx);
    ReleaseTimeSlice(ctx);
  }
  // Comes after either way out of the loop, so it also covers a side that was still sending at the
  // limit.
  GuardAgainstLeftovers(ctx);
  SendText(ctx, "\r\n");
}

void RunAccounting(Context& ctx) {
  const Session& s = ctx.session;
  // A batch file copied from DOS is rarely executable, which the program
  // search asks for: the current directory is looked at first by name.
  std::string batch = dos::FileExists("GT_PIGGY.BAT") ? dos::FullPath("GT_PIGGY.BAT")
                                                      : dos::SearchPath("GT_PIGGY.BAT", s.DosPath);
  // The first hit wins, the host directory before the bulletin directory. An empty directory is
  // skipped because it would turn the candidate into a file in the drive's root.
  for (const std::string& dir : {s.HostDir, s.Host.BulletinDir}) {
    if (!batch.empty() || dir.empty()) continue;
    std::string candidate = dir + "\\GT_PIGGY.BAT";
    if (dos::FileExists(candidate)) batch = dos::FullPath(candidate);
  }
  if (batch.empty()) return;
  SendText(ctx, "\r\n" + s.Colours.ColourText + "Accounting for transfer...");
  ProgramResult run = RunProgram(ctx, CommandInterpreter(ctx), AccountingTail(batch));
  // No line of the door's own reports a failed accounting: what the batch
  // file said is logged at once.
  LogProgramErrors(ctx, run);
}

std::string TransferListPath(const Context& ctx) { return ctx.session.HostDir + "\\GT_XMIT.LST"; }

// The record number is widened to 64 bits before it is multiplied, so a large one cannot overflow
// the offset.
std::string TransferListCallerLine(const Context& ctx) {
  const uint64_t offset = static_cast<uint64_t>(ctx.board.HostUserRecord) * HostUserSize;
  return ZeroPad(NumberText(offset), 10) + " " + ctx.session.CallerClass + " " + ctx.session.CallerName;
}

// RemoveStaleTransferList finds the path by searching for these same " 3 0 0 " words; change both
// together.
std::string TransferListFileLine(uint64_t size, std::string_view path) {
  return ZeroPad(NumberText(size), 10) + " 3 0 0 " + std::string(path);
}

bool WriteTransferList(Context& ctx, const std::vector<std::string>& lines) {
  ctx.external.TransferListWritten = true;  // even a torn list is the door's to delete
  TextFile file;
  if (OpenText(ctx, file, TransferListPath(ctx), TextCreate).Failed()) return false;
  // The first failure sticks: later lines are skipped, yet the file is still closed. The flush
  // comes before the verdict so that text held in a buffer is covered by it.
  dos::Result e;
  for (const std::string& line : lines)
    if (e.Ok()) e = file.WriteLine(line);
  if (e.Ok()) e = file.Flush();
  CloseText(ctx, file);
  return e.Ok();
}

void DeleteTransferList(Context& ctx) {
  (void)dos::DeleteFile(TransferListPath(ctx));  // there may be none
  ctx.external.TransferListWritten = false;
}

// 14400 bps gives 1296. Below 12 bps the division yields 0, which EstimateSeconds must catch
// before dividing by it.
uint32_t TransferRate(uint32_t bps) { return static_cast<uint32_t>(static_cast<uint64_t>(bps) * 9 / 100); }

// 1,000,000 bytes at 14400 bps take 1000000 / 1296 = 771 seconds, the fraction dropped. A result
// too large for 32 bits is capped, not wrapped.
uint32_t EstimateSeconds(uint64_t size, uint32_t bps) {
  uint32_t rate = TransferRate(bps);
  if (rate == 0) return 0;
  uint64_t t = size / rate;
  return t > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(t);
}

std::string EstimateMinutesText(uint32_t seconds) {
  uint32_t minutes = seconds / 60;
  uint32_t tenths = (seconds % 60 + 3) / 6;
  // For 59 s the tenths come to (59 + 3) / 6 = 10; without the carry the text would be "0.10"
  // instead of "1.0".
  if (tenths == 10) {
    ++minutes;
    tenths = 0;
  }
  return NumberText(minutes) + "." + NumberText(tenths);
}

// The time is checked before the allowance, and the file and byte totals change only once both
// have passed.
DownloadCheck CheckDownload(Context& ctx, TransferTotals& totals, std::string_view fileName,
                            uint64_t size, bool isPacket, bool counts) {
  const ColourTable& c = ctx.session.Colours;
  const uint32_t seconds = EstimateSeconds(size, ctx.session.ConnectSpeed);
  std::string name(fileName);
  size_t slash = name.find_last_of("\\/:");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  auto line = [&](const char* label, const std::string& value, const std::string& after = "") {
    return "\r\n" + c.ColourText + label + c.ColourValue + value + c.ColourText + after;
  };
  SendText(ctx, line("Download time: ", EstimateMinutesText(seconds), " minutes") +
                    line("    File size: ", NumberText(size), " bytes (" + NumberText((size + 127) / 128) + " blocks)") +
                    line("     Protocol: ", ProtocolName(ctx.control.Protocol)) +
                    line("File selected: ", name) + "\r\n");

  auto sorry = [&](const char* text) {
    SendText(ctx, "\r\n" + c.ColourBold + c.ColourRed + "SORRY: " + text + "\r\n");
  };
  // Each file is rounded to the nearest minute before it is added: 29 s add nothing, 30 s add one,
  // 771 s add 13.
  const uint32_t minutes = totals.Minutes + (seconds + 30) / 60;
  // Kept signed so that an overdrawn time is caught by the test for zero or less; cast first, it
  // would look like a huge remainder.
  const int left = ctx.terminal.TimeLeft;
  // A caller with no minutes left gets nothing, however small the file.
  if (left <= 0 || static_cast<uint32_t>(left) < minutes) {
    sorry("There is insufficient time for the download");
    return DownloadCheck::NoTime;
  }
  totals.Minutes = minutes;
  // 65535 switches the limit off. Otherwise 500 K allows 512000 bytes, and a total of exactly that
  // still passes.
  const uint16_t allowanceK = ctx.board.DownloadAllowanceK;
  if (allowanceK != 65535 && totals.CountedBytes + size > static_cast<uint64_t>(allowanceK) * 1024) {
    sorry("You have reached your download limit for today");
    return DownloadCheck::OverAllowance;
  }
  if (!isPacket && counts) {
    totals.CountedBytes += size;
    ++totals.CountedFiles;
  }
  ++totals.Files;
  (isPacket ? totals.PacketBytes : totals.TaggedBytes) += size;
  return DownloadCheck::Accepted;
}

// Takes the letter as it stands, unlike ArchiverName, so only upper-case letters find their tag.
std::string ArchiverTag(char archiver) {
  switch (archiver) {
    case 'Z': return "[ZIP]";
    case 'A': return "[ARJ]";
    case 'L': return "[LZH]";
    default: return "[???]";
  }
}

}  // namespace kavel
