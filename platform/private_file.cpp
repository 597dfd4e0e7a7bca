/*
 * Reads small files whole and replaces them by rename. An update holds its lock from before the
 * read until it returns, so updates of one path run one after another. A plain read takes no lock
 * and opens either the old file or the new one.
 */
#include "platform/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos.h"

namespace kavel {

namespace {

// Closes a descriptor when it goes.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
};

dos::Result Fail() { return dos::ErrorFromErrno(errno); }

dos::Result ReadAll(int fd, std::string& text) {
  text.clear();
  char buffer[4096];
  while (true) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail();
    if (n == 0) return dos::Ok;
    text.append(buffer, static_cast<size_t>(n));
  }
}

dos::Result WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail();
    text.remove_prefix(static_cast<size_t>(n));
  }
  return dos::Ok;
}

}  // namespace

dos::Result ReadPrivateFile(const std::string& path, std::string& text) {
  text.clear();
  Descriptor file{open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  // Only ENOENT counts as empty: any other failure must stop an update, which would otherwise
  // write back a file without its old content.
  if (file.fd < 0) return errno == ENOENT ? dos::Result{dos::Ok} : Fail();
  return ReadAll(file.fd, text);
}

dos::Result UpdatePrivateFile(const std::string& path, const std::function<bool(std::string&)>& change) {
  // The lock is on a file beside it that is never replaced: a lock on the
  // data file itself would go with the old file at the rename.
  const std::string lockPath = path + ".lock";
  Descriptor lock{open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)};
  if (lock.fd < 0) return Fail();
  // The F_OFD commands require l_pid to be zero; zero start and length cover the whole file.
  flock range{};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  while (fcntl(lock.fd, F_OFD_SETLKW, &range) != 0)
    if (errno != EINTR) return Fail();

  std::string text;
  if (dos::Result e = ReadPrivateFile(path, text); e.Failed()) return e;
  if (!change(text)) return dos::Ok;

  const std::string temp = path + ".new";
  Descriptor out{open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
  if (out.fd < 0) return Fail();
  dos::Result e = WriteAll(out.fd, text);
  // The mode given to open applies only to a file it creates; a leftover temp file keeps its old
  // bits.
  if (e.Ok() && fchmod(out.fd, 0600) != 0) e = Fail();
  // The data goes to disk before the rename, or a power loss could leave the real name on an
  // incomplete file.
  if (e.Ok() && fsync(out.fd) != 0) e = Fail();
  if (e.Ok() && rename(temp.c_str(), path.c_str()) != 0) e = Fail();
  if (e.Failed()) unlink(temp.c_str());
  return e;
}

bool OthersMayAccess(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && (st.st_mode & 077) != 0;
}

}  // namespace kavel
