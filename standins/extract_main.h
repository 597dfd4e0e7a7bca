// The extracting half shared by the pkunzip, lha and arj stand-ins.
#pragma once

#include <string>
#include <vector>

namespace kavel::standin {

enum class ArchiveKind { Zip, Lzh, Arj };

// Extracts the archive named by the DOS path `archive` into the current
// directory with `tool` and its arguments before the archive name, keeping
// only regular files from harmless member names. Exit codes: 0 done; 11
// nothing to extract; 9 no such archive; 3 not an archive of that kind or
// damaged; 50 when it would expand to more than MaxExpandBytes() (nothing
// is extracted then); otherwise the tool's own failure code (1 when it is
// missing).
int ExtractArchive(const char* program, ArchiveKind kind, const std::string& archive,
                   const std::string& tool, const std::vector<std::string>& toolArgs);

}  // namespace kavel::standin
