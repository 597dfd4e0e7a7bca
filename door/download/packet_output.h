// A packet file written strictly forward through a buffer, so a 32 MB
// MESSAGES.DAT costs a few hundred writes instead of one per block. Bytes
// still buffered are patched in memory; earlier ones are rewritten in the
// file. Every I/O error is fatal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "door/data/file_access.h"

namespace kavel {

struct Context;

// Buffered bytes are written once there are this many.
inline constexpr size_t PacketBufferSize = 64 * 1024;

struct PacketOutput {
  DataFile File;
  std::string Buffer;
  uint64_t Written = 0;  // bytes already in the file

  bool IsOpen() const { return File.IsOpen(); }
  uint64_t Size() const { return Written + Buffer.size(); }
};

// Creates (or empties) the file, locked while it is open.
void CreatePacketOutput(Context& ctx, PacketOutput& out, std::string_view path,
                        uint16_t recordSize);
void AppendPacketBytes(Context& ctx, PacketOutput& out, std::string_view bytes);
// Overwrites bytes at `offset`, which must lie within Size().
void PatchPacketBytes(Context& ctx, PacketOutput& out, uint64_t offset, std::string_view bytes);
void FlushPacketOutput(Context& ctx, PacketOutput& out);
// Flushes and closes; nothing happens when the file is not open.
void ClosePacketOutput(Context& ctx, PacketOutput& out);
// Closes without writing what is buffered (an aborted build); errors ignored.
void AbandonPacketOutput(Context& ctx, PacketOutput& out);

}  // namespace kavel
