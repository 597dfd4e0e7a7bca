// Record and byte access on an open fixed-record file.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos.h"
#include "platform/dos_handles.h"
#include "platform/dos_internal.h"

namespace kavel {

// The source is left with handle -1, so its destructor does not close the descriptor that now
// belongs here.
DataFile::DataFile(DataFile&& other) noexcept
    : Handle(other.Handle), RecordSize(other.RecordSize), Locked(other.Locked), Path(std::move(other.Path)) {
  other.Handle = -1;
  other.Locked = false;
}

DataFile& DataFile::operator=(DataFile&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far is closed before it is replaced, or it would leak; the
    // self-assignment test keeps this from closing the very handle being kept.
    if (Handle >= 0) close(Handle);
    Handle = other.Handle;
    RecordSize = other.RecordSize;
    Locked = other.Locked;
    Path = std::move(other.Path);
    other.Handle = -1;
    other.Locked = false;
  }
  return *this;
}

DataFile::~DataFile() {
  if (Handle >= 0) close(Handle);
}

// A seek to the end only reads the size (records are read and written at
// their offsets, so the file position means nothing here). A stat would
// also mark the change time as looked at, which makes the next write of
// the file take a fine-grained time stamp and write the inode, where a
// write within the clock's tick writes only the data: a post would pay
// for its own look at the base's size, and under the lock for every other
// node's.
uint64_t DataFile::Size() const {
  if (Handle < 0) return 0;
  const off_t end = lseek(Handle, 0, SEEK_END);
  return end < 0 ? 0 : static_cast<uint64_t>(end);
}

uint32_t DataFile::RecordCount() const {
  if (RecordSize == 0) return 0;
  // Division drops a partial record at the end: 300 bytes of 128-byte records count as 2.
  return static_cast<uint32_t>(Size() / RecordSize);
}

dos::Result dos::detail::ReadAll(int fd, uint64_t offset, void* buffer, size_t length, size_t& done) {
  done = 0;
  char* out = static_cast<char*>(buffer);
  while (done < length) {
    ssize_t n = pread(fd, out + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return dos::ErrorFromErrno(errno);
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return dos::Ok;
}

dos::Result DataFile::ReadAt(uint64_t offset, void* buffer, size_t length, size_t* got) const {
  if (got) *got = 0;
  if (Handle < 0) return dos::InvalidHandle;
  size_t done = 0;
  if (dos::Result e = dos::detail::ReadAll(Handle, offset, buffer, length, done); e.Failed()) return e;
  if (got) {
    *got = done;
    return dos::Ok;
  }
  return done == length ? dos::Ok : dos::ReadFault;
}

dos::Result DataFile::WriteAt(uint64_t offset, const void* buffer, size_t length) {
  if (Handle < 0) return dos::InvalidHandle;
  size_t done = 0;
  const char* in = static_cast<const char*>(buffer);
  while (done < length) {
    ssize_t n = pwrite(Handle, in + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return dos::ErrorFromErrno(errno);
    }
    if (n == 0) return dos::DiskFull;
    done += static_cast<size_t>(n);
  }
  return dos::Ok;
}

dos::Result DataFile::ReadRecord(uint32_t index, void* buffer) const {
  return ReadAt(static_cast<uint64_t>(index) * RecordSize, buffer, RecordSize);
}

dos::Result DataFile::WriteRecord(uint32_t index, const void* buffer) {
  return WriteAt(static_cast<uint64_t>(index) * RecordSize, buffer, RecordSize);
}

dos::Result DataFile::AppendRecord(const void* buffer) {
  // After the last whole record, so a torn tail is overwritten, not extended.
  return WriteRecord(RecordCount(), buffer);
}

dos::Result DataFile::Truncate(uint64_t length) {
  if (Handle < 0) return dos::InvalidHandle;
  if (ftruncate(Handle, static_cast<off_t>(length)) != 0) return dos::ErrorFromErrno(errno);
  return dos::Ok;
}

dos::Result DataFile::Sync() {
  if (Handle < 0) return dos::InvalidHandle;
  if (fsync(Handle) != 0) return dos::ErrorFromErrno(errno);
  return dos::Ok;
}

}  // namespace kavel
