// The list of the board's files that are new since the caller's last
// download, written into the packet as NEWFILES.DAT: from the host's own
// NEWFILES.DAT, or from UPLOADS.BBS and the file lists of GTDIR.BBS.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kavel {

struct Context;

// Returns the number of entries the scan wrote (0 when the host's
// NEWFILES.DAT was copied instead).
uint32_t NewFilesScan(Context& ctx);

// Whether a caller may see an area, section or upload line marked with
// `classText` (an optional "=" and a class letter).
bool ClassOpen(const Context& ctx, std::string_view classText);

// The upload date of a file-list entry: month, day and year (80-99 are
// 19xx, 00-79 20xx) at the end of that day; 0 when there is none.
uint32_t ListedDateStamp(std::string_view dateText);

// dir + "\" + name, with no second separator after a "\", "/" or ":"
// and "/" after a native directory.
std::string JoinDosPath(std::string_view dir, std::string_view name);

}  // namespace kavel
