// The door's command line: option letters, the work drive, and the local
// and prepack forms that name the caller.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kavel {

struct Context;
struct Options;

// Each letter switches its setting away from the default; others are
// ignored.
void ApplyOptions(Options& opt, std::string_view letters);

// Argument count, options, and the /LL:, /PD:, /PU: forms; reads the drop
// file when the host started the door (two arguments).
void ReadCommandLine(Context& ctx, const std::vector<std::string>& args);

}  // namespace kavel
