// Record files for the tools, which have no door Context: opened by DOS or
// native path through the platform layer, without locks (the tools run
// while no caller is in the door).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos_handles.h"

namespace kavel {

// Opens an existing file for reading and writing, or creates (truncates)
// it. Ok or the DOS error.
dos::Result OpenToolFile(DataFile& file, std::string_view path, uint16_t recordSize, bool create);
void CloseToolFile(DataFile& file);

// Up to `length` bytes from the start of a file; false when it cannot be
// opened (error in *error when given).
bool ReadFileStart(std::string_view path, size_t length, std::string& bytes,
                   dos::Result* error = nullptr);

}  // namespace kavel
