/*
 * Opens, closes and reads the tools' files through plain system calls, after dos::ToNative has
 * turned the given path into a native one, and hands failures back as DOS errors.
 */
#include "tools/gtuser1/tool_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos.h"

namespace kavel {

dos::Result OpenToolFile(DataFile& file, std::string_view path, uint16_t recordSize, bool create) {
  file.Path = std::string(path);
  file.RecordSize = recordSize;
  // Set before any step that can fail, so CloseToolFile does nothing for a file whose opening
  // failed.
  file.Handle = -1;
  std::string native;
  if (dos::Result e = dos::ToNative(path, native); e.Failed()) return e;
  int flags = O_RDWR | O_CLOEXEC | (create ? O_CREAT | O_TRUNC : 0);
  int fd = ::open(native.c_str(), flags, 0666);
  if (fd < 0) return dos::ErrorFromErrno(errno);
  file.Handle = fd;
  return dos::Ok;
}

void CloseToolFile(DataFile& file) {
  if (file.Handle >= 0) ::close(file.Handle);
  file.Handle = -1;
}

bool ReadFileStart(std::string_view path, size_t length, std::string& bytes, dos::Result* error) {
  bytes.clear();
  std::string native;
  dos::Result e = dos::ToNative(path, native);
  int fd = -1;
  if (e.Ok()) {
    fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) e = dos::ErrorFromErrno(errno);
  }
  if (error) *error = e;
  if (e.Failed()) return false;
  bytes.resize(length);
  size_t got = 0;
  // A read may deliver less than asked, so the loop goes on until nothing more comes; a 10-byte
  // file read with length 30 ends with got at 10.
  while (got < length) {
    ssize_t n = ::read(fd, bytes.data() + got, length - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  // Cuts the buffer to what was read, so the caller must check the size: a short file still
  // returns true.
  bytes.resize(got);
  ::close(fd);
  return true;
}

}  // namespace kavel
