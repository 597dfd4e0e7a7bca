// Receiving a file from the caller into the work directory, and the whole
// upload: receive, report, account, expand with the archiver the packet's
// first byte names, and hand BoardId + ".MSG" to the reply reader (QWK) or
// the expanded .NEW to the Blue Wave reader.
#pragma once

#include <string>
#include <string_view>

#include "door/external/program_runner.h"
#include "door/upload/upload_outcome.h"

namespace kavel {

struct Context;

// Brings BoardId + extension (".REP", ".PTR") into the work directory with
// the caller's protocol, or by a copy from the upload directory in a local
// logon. Success is judged by the caller: the program's exit code and the
// file.
ProgramResult ReceiveFile(Context& ctx, std::string_view extension);

// The reply packet the caller's packet format sends: BoardId + ".REP", or
// ".NEW" for Blue Wave.
std::string ReplyPacketName(const Context& ctx);

// The menu's upload: receives the reply packet, then reads it; `tally`,
// when given, gets what its replies came to.
UploadOutcome UploadPacket(Context& ctx, UploadTally* tally = nullptr);
// The reply packet that came along with an HS/Link download: `transfer` holds the
// send's seconds and what the copy that brought the REP said.
UploadOutcome ReadUploadedPacket(Context& ctx, ProgramResult transfer);

}  // namespace kavel
