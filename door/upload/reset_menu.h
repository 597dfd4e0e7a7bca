// The main menu's R)eset: last-read pointers of all joined conferences set
// at once, to the first or last message, moved by a number of messages,
// back to the pointers saved at the last commit, or from an uploaded
// pointer file (BoardId + ".PTR").
#pragma once

#include <cstdint>

namespace kavel {

struct Context;
struct DataFile;

enum class ResetMode { First, Last, Displace, Recover, Upload };

void ResetMenu(Context& ctx);

// Applies one mode to every joined conference and commits the pointers.
// Displace moves by `count`; Upload reads the records after the first one
// from `pointerFile` (4-byte records: conference number, pointer).
void ResetAll(Context& ctx, ResetMode mode, int32_t count = 0,
              const DataFile* pointerFile = nullptr);

}  // namespace kavel
