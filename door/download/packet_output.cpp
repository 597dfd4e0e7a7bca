/*
 * Gathers appended bytes in memory and writes them out in blocks. Written is both the count of
 * bytes in the file and the file offset of Buffer's first byte, so flushing and patching rely on
 * it. Creation comes first, and closing or abandoning ends the output.
 */
#include "door/download/packet_output.h"

#include <algorithm>
#include <cstring>

#include "door/core/fatal_error.h"

namespace kavel {

void CreatePacketOutput(Context& ctx, PacketOutput& out, std::string_view path,
                        uint16_t recordSize) {
  OpenDataOrFail(ctx, out.File, recordSize, path, KindPath, CreateNew);
  out.Buffer.clear();
  // The flush follows the append, so the spare 512 bytes let appends up to that size pass the
  // threshold without reallocation.
  out.Buffer.reserve(PacketBufferSize + 512);
  out.Written = 0;
}

void FlushPacketOutput(Context& ctx, PacketOutput& out) {
  if (out.Buffer.empty()) return;
  IoErrorFatal(ctx, out.File.WriteAt(out.Written, out.Buffer.data(), out.Buffer.size()),
               out.File.Path);
  out.Written += out.Buffer.size();
  out.Buffer.clear();
}

void AppendPacketBytes(Context& ctx, PacketOutput& out, std::string_view bytes) {
  out.Buffer.append(bytes);
  if (out.Buffer.size() >= PacketBufferSize) FlushPacketOutput(ctx, out);
}

void PatchPacketBytes(Context& ctx, PacketOutput& out, uint64_t offset, std::string_view bytes) {
  // The part already in the file, then the part still buffered.
  size_t inFile = 0;
  if (offset < out.Written) {
    inFile = static_cast<size_t>(std::min<uint64_t>(bytes.size(), out.Written - offset));
    IoErrorFatal(ctx, out.File.WriteAt(offset, bytes.data(), inFile), out.File.Path);
  }
  if (inFile < bytes.size()) {
    // With Written at 100, a 10-byte patch at 95 puts 5 bytes in the file and 5 at index 0 here.
    size_t at = static_cast<size_t>(offset + inFile - out.Written);
    std::memcpy(out.Buffer.data() + at, bytes.data() + inFile, bytes.size() - inFile);
  }
}

void ClosePacketOutput(Context& ctx, PacketOutput& out) {
  if (!out.File.IsOpen()) return;
  FlushPacketOutput(ctx, out);
  CloseData(ctx, out.File);
}

void AbandonPacketOutput(Context& ctx, PacketOutput& out) {
  out.Buffer.clear();
  if (out.File.IsOpen()) CloseData(ctx, out.File);
}

}  // namespace kavel
