// The caller's packet format, kept in a file of the door's own beside the
// caller's conference settings: DataDir\KAVELUSR\<stamp>.FMT, one line
// "QWK" or "BW". No file means QWK, so a caller who never chose sees no
// change, and neither KAVEL.CTL nor the settings file changes its layout.
#pragma once

#include <string>

#include "door/core/packet_format.h"

namespace kavel {

struct Context;

// DataDir\KAVELUSR\<stamp>.FMT of the caller.
std::string PacketFormatPath(const Context& ctx);

// Start-up: the caller's stored format into the session (QWK when there is
// no file; a file that names no format is logged and read as QWK).
void LoadPacketFormat(Context& ctx);

// The format this run uses: the command line's, else the caller's own.
PacketFormat PacketFormatOf(const Context& ctx);
// The caller's own choice, as the configuration menu shows it.
PacketFormat CallerPacketFormat(const Context& ctx);

// The caller's new choice: written (beside the old file, then put in its
// place) when it differs from the stored one; an error is fatal.
void SetPacketFormat(Context& ctx, PacketFormat format);

}  // namespace kavel
