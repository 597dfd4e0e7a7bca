// The packet files around MESSAGES.DAT: the net-status flags, DOOR.ID,
// CONTROL.DAT, the welcome, news and goodbye files and the pointer file.
// All are written into the work directory; I/O errors are fatal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kavel {

struct Context;
struct Conference;
struct QwkPacket;

inline constexpr char NetFlagsName[] = "NETFLAGS.DAT";
inline constexpr char DoorIdName[] = "DOOR.ID";
inline constexpr char ControlDatName[] = "CONTROL.DAT";
inline constexpr char ToReaderName[] = "TOREADER.EXT";

// Writes a text file of CR LF lines into the work directory.
void WritePacketText(Context& ctx, std::string_view name, const std::vector<std::string>& lines);

// The caller has net status in some networks (KAVEL.CNF NS).
bool NetStatusConfigured(const Context& ctx);
// Appends the net-status blocks to MESSAGES.DAT (the block for
// conferences 0-127 last) and writes NETFLAGS.DAT (ascending).
void AddNetStatus(Context& ctx, QwkPacket& packet);

void WriteDoorId(Context& ctx);

enum class DisplayFileResult : uint8_t { Added, Skipped, NotFound };
struct DisplayFiles {
  DisplayFileResult Welcome = DisplayFileResult::NotFound;
  DisplayFileResult News = DisplayFileResult::NotFound;
  DisplayFileResult Goodbye = DisplayFileResult::NotFound;
};
// Copies WELCOME, NEWS and GOODBYE into the packet by the caller's settings.
DisplayFiles AddDisplayFiles(Context& ctx);
// " added", " skipped", " not found".
std::string_view DisplayFileResultText(DisplayFileResult result);

// The conferences CONTROL.DAT lists, in table order: all of them, or the
// joined ones when the caller lists only joined areas.
std::vector<const Conference*> ListedConferences(const Context& ctx);
// CONTROL.DAT for a packet of `messageCount` messages.
void WriteControlDat(Context& ctx, uint32_t messageCount, const DisplayFiles& files);

// The QWKE flags of a conference: a/g/p for a joined one by scan mode 3/2/1,
// then P private only, O public only, R read only, E network.
std::string ToReaderFlags(const Context& ctx, const Conference& conference);
// TOREADER.EXT: "AREA <number> <flags>" for every conference CONTROL.DAT
// lists, in the same order.
void WriteToReaderExt(Context& ctx);

// BoardId + ".PTR": 8192, 8192, then each conference's number and new
// last-read pointer.
void WritePointerFile(Context& ctx);

}  // namespace kavel
