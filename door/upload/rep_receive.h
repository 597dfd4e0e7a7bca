// Receiving a file from the caller into the work directory, and the whole
// REP upload: receive, report, account, expand with the archiver the
// packet's first byte names, and hand BoardId + ".MSG" to the reply reader.
#pragma once

#include <string_view>

namespace kavel {

struct Context;

// Brings BoardId + extension (".REP", ".PTR") into the work directory with
// the caller's protocol, or by a copy from the upload directory in a local
// logon. Success is judged by the caller: LastExitCode and the file.
void ReceiveFile(Context& ctx, std::string_view extension);

// The menu's upload (receiveFirst) and the reply packet that came along
// with an HS/Link download (already there).
void UploadPacket(Context& ctx, bool receiveFirst);

}  // namespace kavel
