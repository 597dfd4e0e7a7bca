// Open DOS files: a fixed-record file and a line file, each with the DOS
// path it was opened by. The door opens and closes them under the board's
// locking rules (door/data/file_access.h); the tools open them plainly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos.h"

namespace kavel {

// A fixed-record file. Record numbers count from 0. It owns its
// descriptor: one still open when the file goes (a fatal error unwinding
// the job that opened it) is closed, which releases its lock.
struct DataFile {
  int Handle = -1;
  uint16_t RecordSize = 0;
  bool Locked = false;
  std::string Path;  // DOS form, as shown in messages

  DataFile() = default;
  DataFile(DataFile&& other) noexcept;
  DataFile& operator=(DataFile&& other) noexcept;
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;
  ~DataFile();

  bool IsOpen() const { return Handle >= 0; }
  // Number of whole records in the file.
  uint32_t RecordCount() const;
  uint64_t Size() const;
  // Read or write one record; Ok or a DOS error (a short read is 30,
  // "read fault").
  dos::Result ReadRecord(uint32_t index, void* buffer) const;
  dos::Result WriteRecord(uint32_t index, const void* buffer);
  dos::Result AppendRecord(const void* buffer);
  // Raw access at a byte offset.
  dos::Result ReadAt(uint64_t offset, void* buffer, size_t length, size_t* got = nullptr) const;
  dos::Result WriteAt(uint64_t offset, const void* buffer, size_t length);
  dos::Result Truncate(uint64_t length);
  // Waits until what was written is on the disk; a full disk that shows
  // only then is reported here.
  dos::Result Sync();
};

// A text file is read in pieces of this size.
inline constexpr size_t TextReadChunk = 16 * 1024;

// A line file: lines written end in CR LF, lines read may end in CR LF or LF.
// It owns its descriptor as DataFile does; one closed by going away keeps
// only what was written out (the door's CloseText writes the rest).
struct TextFile {
  int Handle = -1;
  bool Locked = false;
  bool OwnBuffer = false;
  std::string Path;  // DOS form

  TextFile() = default;
  TextFile(TextFile&& other) noexcept;
  TextFile& operator=(TextFile&& other) noexcept;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  ~TextFile();

  bool IsOpen() const { return Handle >= 0; }
  // Next line without its line end; false at the end of the file. A Ctrl-Z
  // (1Ah) that is the file's last byte ends it, as DOS editors leave it;
  // one anywhere else is read as a character.
  bool ReadLine(std::string& line);
  // Up to `length` raw bytes; returns the count (0 at the end).
  size_t ReadBytes(char* buffer, size_t length);
  bool AtEnd();
  // The file's length on disk (without what is still buffered); 0 when it
  // cannot be told.
  uint64_t Size() const;
  // Raw bytes at a byte offset, beside the buffers; `got` is the count
  // read (short at the end of the file).
  dos::Result ReadAt(uint64_t offset, void* buffer, size_t length, size_t& got) const;
  // Writes out what is buffered, then cuts the file to `length` bytes.
  dos::Result Truncate(uint64_t length);
  dos::Result Write(std::string_view text);      // bytes as they are
  dos::Result WriteLine(std::string_view line);  // text + CR LF
  dos::Result Flush();

  // internal buffer state: TextReadChunk bytes, made at the first read and
  // kept when the file is reopened, of which [ReadPos, ReadEnd) are unread.
  std::unique_ptr<char[]> ReadBuffer;
  size_t ReadPos = 0;
  size_t ReadEnd = 0;
  uint64_t ReadOffset = 0;  // bytes read from the file, which is read forward from its start
  bool Eof = false;
  std::string WriteBuffer;
};

}  // namespace kavel
