// Buffered line access on an open text file: CR LF written, CR LF or LF
// read, a Ctrl-Z as the last byte ends the text.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dos.h"
#include "platform/dos_internal.h"
#include "platform/dos_handles.h"

namespace kavel {
namespace {

constexpr size_t Chunk = 4096;  // writes are flushed at this size
// A GTMSGS file of ten messages fits in one read.
constexpr size_t ReadChunk = TextReadChunk;
constexpr char CtrlZ = 0x1A;

}  // namespace

TextFile::TextFile(TextFile&& other) noexcept
    : Handle(other.Handle), Locked(other.Locked), OwnBuffer(other.OwnBuffer), Path(std::move(other.Path)),
      ReadBuffer(std::move(other.ReadBuffer)), ReadPos(other.ReadPos), ReadEnd(other.ReadEnd),
      ReadOffset(other.ReadOffset), Eof(other.Eof),
      WriteBuffer(std::move(other.WriteBuffer)) {
  other.Handle = -1;
  other.Locked = false;
}

TextFile& TextFile::operator=(TextFile&& other) noexcept {
  if (this != &other) {
    if (Handle >= 0) close(Handle);
    Handle = other.Handle;
    Locked = other.Locked;
    OwnBuffer = other.OwnBuffer;
    Path = std::move(other.Path);
    ReadBuffer = std::move(other.ReadBuffer);
    ReadPos = other.ReadPos;
    ReadEnd = other.ReadEnd;
    ReadOffset = other.ReadOffset;
    Eof = other.Eof;
    WriteBuffer = std::move(other.WriteBuffer);
    other.Handle = -1;
    other.Locked = false;
  }
  return *this;
}

TextFile::~TextFile() {
  if (Handle >= 0) close(Handle);
}

// Refills the read buffer; false at the end of the text.
static bool Fill(TextFile& f) {
  if (f.ReadPos < f.ReadEnd) return true;
  if (f.Eof || f.Handle < 0) return false;
  // Not value-initialised: every read overwrites what it counts.
  if (!f.ReadBuffer) f.ReadBuffer.reset(new char[ReadChunk]);
  f.ReadPos = 0;
  f.ReadEnd = 0;
  ssize_t n;
  do {
    n = read(f.Handle, f.ReadBuffer.get(), ReadChunk);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    f.Eof = true;
    return false;
  }
  f.ReadEnd = static_cast<size_t>(n);
  f.ReadOffset += f.ReadEnd;
  // Only a Ctrl-Z that is the file's last byte ends the text; one inside a
  // message is a character like any other, and must not hide what follows.
  if (f.ReadBuffer[f.ReadEnd - 1] == CtrlZ) {
    struct stat st;
    off_t at = lseek(f.Handle, 0, SEEK_CUR);
    if (fstat(f.Handle, &st) == 0 && at >= st.st_size) {
      --f.ReadEnd;
      f.Eof = true;
    }
  }
  return f.ReadPos < f.ReadEnd;
}

bool TextFile::AtEnd() { return !Fill(*this); }

// The size alone is asked for: a stat would also mark the change time as
// looked at, which makes the next write of the file take a fine-grained
// time stamp and write the inode (see DataFile::Size).
uint64_t TextFile::Size() const {
  struct statx st;
  if (Handle < 0 || statx(Handle, "", AT_EMPTY_PATH, STATX_SIZE, &st) != 0) return 0;
  return static_cast<uint64_t>(st.stx_size);
}

dos::Result TextFile::ReadAt(uint64_t offset, void* buffer, size_t length, size_t& got) const {
  got = 0;
  if (Handle < 0) return dos::InvalidHandle;
  return dos::detail::ReadAll(Handle, offset, buffer, length, got);
}

dos::Result TextFile::Truncate(uint64_t length) {
  if (dos::Result e = Flush(); e.Failed()) return e;
  if (ftruncate(Handle, static_cast<off_t>(length)) != 0) return dos::ErrorFromErrno(errno);
  return dos::Ok;
}

bool TextFile::ReadLine(std::string& line) {
  line.clear();
  if (!Fill(*this)) return false;
  do {
    const char* begin = ReadBuffer.get() + ReadPos;
    const size_t left = ReadEnd - ReadPos;
    const char* lf = static_cast<const char*>(std::memchr(begin, '\n', left));
    if (lf == nullptr) {
      line.append(begin, left);
      ReadPos = ReadEnd;
      continue;
    }
    line.append(begin, static_cast<size_t>(lf - begin));
    ReadPos += static_cast<size_t>(lf - begin) + 1;
    break;
  } while (Fill(*this));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

size_t TextFile::ReadBytes(char* buffer, size_t length) {
  size_t done = 0;
  while (done < length && Fill(*this)) {
    size_t n = std::min(length - done, ReadEnd - ReadPos);
    std::memcpy(buffer + done, ReadBuffer.get() + ReadPos, n);
    ReadPos += n;
    done += n;
  }
  return done;
}

dos::Result TextFile::Flush() {
  if (Handle < 0) return WriteBuffer.empty() ? dos::Ok : dos::InvalidHandle;
  size_t done = 0;
  while (done < WriteBuffer.size()) {
    ssize_t n = write(Handle, WriteBuffer.data() + done, WriteBuffer.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      dos::Result e = dos::ErrorFromErrno(errno);
      WriteBuffer.erase(0, done);
      return e;
    }
    if (n == 0) {
      WriteBuffer.erase(0, done);
      return dos::DiskFull;
    }
    done += static_cast<size_t>(n);
  }
  WriteBuffer.clear();
  return dos::Ok;
}

dos::Result TextFile::Write(std::string_view text) {
  if (Handle < 0) return dos::InvalidHandle;
  WriteBuffer.append(text);
  if (WriteBuffer.size() >= Chunk || !OwnBuffer) return Flush();
  return dos::Ok;
}

dos::Result TextFile::WriteLine(std::string_view line) {
  if (dos::Result e = Write(line); e.Failed()) return e;
  return Write("\r\n");
}

}  // namespace kavel
