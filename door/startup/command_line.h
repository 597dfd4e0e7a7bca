// The door's command line: option letters, the work drive, and the local
// and prepack forms that name the caller.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "door/startup/launch.h"

namespace kavel {

struct Context;

// Each letter switches its setting away from the default; others are
// ignored.
void ApplyOptions(Options& opt, std::string_view letters);

// Argument count, options, the work drive, and the /LL:, /PD:, /PU: forms
// (the last two may end in the packet format the run is forced to, QWK or
// BW);
// reads the drop file when the host started the door (two arguments). The
// caller, the drive and the options come back in the launch (its line and
// node are GT.CNF's); a prepack run's directory goes into the session's
// DownloadDir or UploadDir, ahead of GT.CNF's.
[[nodiscard]] Launch ReadCommandLine(Context& ctx, const std::vector<std::string>& args);

}  // namespace kavel
