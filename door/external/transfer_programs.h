// The archivers and transfer programs the door starts: the letters by which
// a caller's record names them, every command tail, how an exit code is
// judged, and the download-time and allowance checks made before each file
// of a download. The programs themselves are found at start-up (the paths
// in Session) and run through the program runner.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kavel {

struct Context;

// Protocol letters: "X-Modem", "[XMODEM]", ... Unknown letters have no
// name, the tag "[??????]" and no suffix. Letters are upper-cased first.
std::string ProtocolName(char letter);
std::string ProtocolTag(char letter);
// The DSZ command after "s" or "r": "b", "b -g", "x", "x -k", "z -m" (or
// "z" with the Z-modem option switched off); empty for H and unknowns.
std::string ProtocolSuffix(const Context& ctx, char letter);
// The same for receiving: Y-modem receives with "c".
std::string ReceiveSuffix(const Context& ctx, char letter);

// "ZIP", "ARJ", "LZH"; empty for another letter. (The log tags are
// ArchiverTag below.)
std::string ArchiverName(char letter);
// The packing program of a letter (ZipPath, ArjPath, LhaPath); empty when
// the board has none.
std::string PackProgram(const Context& ctx, char letter);

// "bo", or "sl" with slow handshaking.
std::string HandshakeWord(const Context& ctx);
// The GSZ/DSZ port part: "port 2 sp 19200 es 0 14400 ha bo", or with a
// configured IRQ "portx 03F8,4 sp ...".
std::string DszPortPart(const Context& ctx);
// HS/Link's: "-p2 -b19200 -e14400 -hs -uC:\KAVEL1.WRK".
std::string HsLinkPortPart(const Context& ctx);

// Command tails.
std::string PackTail(char archiver, std::string_view packetName);
// The REP's first byte picks the unpacker: "P" PKUNZIP, "`" ARJ, else LHA.
enum class Unpacker { Zip, Arj, Lha };
Unpacker UnpackerFor(char firstByte);
std::string UnpackTail(Unpacker unpacker, std::string_view repName);
// "@" + the work directory's drive + "KAVEL.LST": the list in the current
// directory of that drive, which is the work directory.
std::string TransmitListArgument(const Context& ctx);
// GSZ/DSZ send: X and Y name the packet, the batch protocols the list.
std::string DszSendTail(const Context& ctx, char protocol, std::string_view packetName);
std::string HsLinkSendTail(const Context& ctx);
std::string DszReceiveTail(const Context& ctx, char protocol, std::string_view fileName);
std::string HsLinkReceiveTail(const Context& ctx);
// A local send copies a file (the packet in the work directory, or a
// tagged file's path) to a file of the same name in the download
// directory, named in full: a directory that is missing must not turn the
// copy into a file of the directory's name.
std::string LocalSendTarget(const Context& ctx, std::string_view path);
std::string LocalSendTail(const Context& ctx, std::string_view path);
std::string LocalReceiveTail(const Context& ctx, std::string_view fileName);
std::string AccountingTail(std::string_view batchPath);

// Exit code 0 is success, anything else (65535: the program did not run)
// failure; PKUNZIP's 11 (nothing to do) counts as success.
bool ProgramSucceeded(uint16_t exitCode);
bool UnzipSucceeded(uint16_t exitCode);

// The command interpreter: COMSPEC, else the stand-in "command" in an
// installed door's own directory, or beside the program.
std::string CommandInterpreter(const Context& ctx);

// After a real transfer: at least two seconds for the caller's side to
// settle, longer while it is still sending (what it sends is discarded,
// until the line has been quiet for a second, within a limit), then a line
// end.
void PauseAfterTransfer(Context& ctx);

// The host's accounting batch: shows "Accounting for transfer..." and runs
// GT_PIGGY.BAT through the command interpreter when it is found (current
// directory and PATH, then the host and bulletin directories). Callers run
// it only when the host's files database is present.
void RunAccounting(Context& ctx);

// The host's transfer list GT_XMIT.LST in the host directory: the caller's
// line (offset of the record in USER.CTL, class, name), then one line per
// file (size, " 3 0 0 ", path) or the tag-list lines of tagged files.
std::string TransferListPath(const Context& ctx);
std::string TransferListCallerLine(const Context& ctx);
std::string TransferListFileLine(uint64_t size, std::string_view path);
// Creates the list with these lines; false when it cannot be written.
// Until DeleteTransferList removes it, log-off does (a call that ends
// during the transfer must not leave it to the host).
bool WriteTransferList(Context& ctx, const std::vector<std::string>& lines);
void DeleteTransferList(Context& ctx);

// What one transfer has taken so far.
struct TransferTotals {
  uint32_t Minutes = 0;       // estimated minutes of the files looked at
  uint32_t CountedFiles = 0;  // against the daily allowance
  uint64_t CountedBytes = 0;
  uint32_t Files = 0;         // every accepted file
  uint64_t PacketBytes = 0;
  uint64_t TaggedBytes = 0;
};

// Characters per second at a connect speed: 90 % of bps / 10.
uint32_t TransferRate(uint32_t bps);
// Estimated seconds for `size` bytes (0 when the speed gives no rate).
uint32_t EstimateSeconds(uint64_t size, uint32_t bps);
// Minutes with one decimal, the tenths rounded to the nearest 6 seconds:
// 69 s is "1.2", 59 s is "1.0".
std::string EstimateMinutesText(uint32_t seconds);

enum class DownloadCheck { Accepted, NoTime, OverAllowance };
// Shows the estimate of one file, then refuses it (with the SORRY line)
// when the caller's time or the day's allowance does not cover it, else
// adds it to `totals`. `isPacket`: the packet (kept apart, not counted
// against the allowance); `counts`: a tagged file not marked free.
DownloadCheck CheckDownload(Context& ctx, TransferTotals& totals, std::string_view fileName,
                            uint64_t size, bool isPacket, bool counts);

// "[ZIP]", "[ARJ]", "[LZH]", "[???]".
std::string ArchiverTag(char archiver);

}  // namespace kavel
