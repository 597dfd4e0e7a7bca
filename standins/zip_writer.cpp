/*
 * Builds a ZIP archive in a temporary file and puts it in the target's place only once it is
 * complete. Begin comes first, then AddFile and AddPacked in the order the members are to have,
 * then Finish. Both add through Append, which writes header and data and remembers the member for
 * the central directory that Finish writes. A failure goes through Fail, which removes the
 * temporary file and closes the descriptor, so later additions return false and an existing target
 * stays as it was.
 */
#include "standins/zip_writer.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace kavel::standin {

namespace {

// General-purpose bits 1 and 2 tell how hard deflate worked.
uint16_t DeflateOptionFlags(int level) {
  // Levels 3 to 7 fall through to 0, the normal setting.
  if (level >= 8) return 0x0002;  // maximum
  if (level == 2) return 0x0004;  // fast
  if (level <= 1) return 0x0006;  // super fast
  return 0;
}

// The umask can only be read by setting it, so it is put back at once. The mode is needed because
// mkostemp creates files with 0600; a mask of 022 gives 0644.
mode_t FileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

int ZipLevel() {
  const char* text = getenv("KAVEL_ZIP_LEVEL");
  if (!text || !*text) return ZipDefaultLevel;
  int level = 0;
  for (const char* p = text; *p; ++p) {
    // Testing `level` before each further digit keeps a long number from overflowing: "130" is
    // given up at its last digit, when `level` is 13. "13" ends the loop and is refused by the
    // range check below.
    if (*p < '0' || *p > '9' || level > 12) return ZipDefaultLevel;
    level = level * 10 + (*p - '0');
  }
  return level >= 1 && level <= 12 ? level : ZipDefaultLevel;
}

ZipWriter::ZipWriter(int level) : level_(level) {}

ZipWriter::~ZipWriter() {
  Abandon();
  if (compressor_) libdeflate_free_compressor(compressor_);
}

bool ZipWriter::Fail(ZipFailure failure, const std::string& reason) {
  // Only the first failure is kept, so what follows from it cannot hide the cause from the
  // caller's report.
  if (failure_ == ZipFailure::None) {
    failure_ = failure;
    reason_ = reason;
  }
  Abandon();
  return false;
}

bool ZipWriter::Begin(const std::string& target) {
  target_ = target;
  const size_t slash = target.rfind('/');
  // The same directory means the same file system, which rename needs. "out/A.ZIP" gives
  // "out/.pkzip-XXXXXX", and a bare name uses ".".
  temp_ = (slash == std::string::npos ? std::string(".") : target.substr(0, slash)) + "/.pkzip-XXXXXX";
  fd_ = mkostemp(temp_.data(), O_CLOEXEC);
  if (fd_ < 0) {
    const std::string reason = std::strerror(errno);
    // No file was created, so Abandon must find no name to unlink.
    temp_.clear();
    return Fail(ZipFailure::Create, reason);
  }
  if (fchmod(fd_, FileMode()) != 0) return Fail(ZipFailure::Create, std::strerror(errno));
  return true;
}

bool ZipWriter::Write(const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = write(fd_, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Fail(ZipFailure::Write, n < 0 ? std::strerror(errno) : "nothing written");
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool ZipWriter::Append(ZipMember member, const uint8_t* packed) {
  if (fd_ < 0) return false;
  member.LocalOffset = offset_;
  const std::string header = ZipLocalBytes(member);
  const uint64_t end = offset_ + header.size() + member.PackedSize;
  // Each offset and the archive as a whole must fit the format's 32 bits,
  // and the entry count its 16 (all ones would mean ZIP64).
  if (member.Name.size() > 0xFFFF || end >= ZipMostBytes || members_.size() + 1 >= ZipMostEntries)
    return Fail(ZipFailure::TooBig, "");
  if (!Write(header.data(), header.size()) || !Write(packed, member.PackedSize)) return false;
  // Advances only after header and data are both written, so it stays the offset of the next local
  // header.
  offset_ = end;
  members_.push_back(std::move(member));
  return true;
}

// Copies the packed bytes as they are, without inflating them; method, CRC and stamp stay those of
// the old archive.
bool ZipWriter::AddPacked(const ZipMember& member, const uint8_t* packed) {
  ZipMember m = member;
  m.Flags &= static_cast<uint16_t>(~ZipDataDescriptorFlag);  // the sizes are in the header now
  return Append(std::move(m), packed);
}

bool ZipWriter::AddFile(const ZipFile& file) {
  if (file.Size >= ZipMostBytes) return Fail(ZipFailure::TooBig, "");
  ZipMember m;
  m.Name = file.Name;
  m.Time = file.Stamp.Time;
  m.Date = file.Stamp.Date;
  m.Size = static_cast<uint32_t>(file.Size);
  // The member starts out as stored, with equal sizes and the file's own bytes; the values change
  // only if deflating succeeds.
  m.PackedSize = m.Size;
  m.ExternalAttributes = file.ExternalAttributes;
  m.Crc = static_cast<uint32_t>(libdeflate_crc32(0, file.Data, file.Size));
  const uint8_t* packed = file.Data;
  // A file of 0 or 1 bytes cannot become smaller and is stored.
  if (file.Size > 1) {
    if (!compressor_ && !(compressor_ = libdeflate_alloc_compressor(level_)))
      return Fail(ZipFailure::Memory, "");
    // Deflated only when it comes out smaller: the room is one byte short.
    const size_t room = file.Size - 1;
    if (packedRoom_ < room) {
      packed_.reset(new (std::nothrow) uint8_t[room]);
      packedRoom_ = packed_ ? room : 0;
      if (!packed_) return Fail(ZipFailure::Memory, "");
    }
    // Returns 0 when the result does not fit. A file of 1000 bytes has room for 999, so one that
    // would need 1000 or more is stored.
    const size_t n = libdeflate_deflate_compress(compressor_, file.Data, file.Size, packed_.get(), room);
    if (n > 0) {
      m.Method = ZipDeflated;
      m.Flags = DeflateOptionFlags(level_);
      m.PackedSize = static_cast<uint32_t>(n);
      packed = packed_.get();
    }
  }
  return Append(std::move(m), packed);
}

bool ZipWriter::Finish(int64_t stamp) {
  if (fd_ < 0) return false;
  std::string central;
  for (const ZipMember& m : members_) central += ZipCentralBytes(m);
  if (offset_ + central.size() + ZipEndRecordSize > ZipMostBytes) return Fail(ZipFailure::TooBig, "");
  // The size is taken before the end record is appended, so it counts the directory alone.
  central += ZipEndBytes(static_cast<uint16_t>(members_.size()), static_cast<uint32_t>(central.size()),
                         static_cast<uint32_t>(offset_));
  if (!Write(central.data(), central.size())) return false;
  const timespec times[2] = {{static_cast<time_t>(stamp), 0}, {static_cast<time_t>(stamp), 0}};
  // Set after the last write, which would change the time again. A failure here is ignored and
  // leaves the archive with its current time.
  futimens(fd_, times);
  const int fd = fd_;
  // Cleared before close, so that Abandon does not close the descriptor a second time if close
  // reports an error.
  fd_ = -1;
  // A file system may report a full disk only now.
  if (close(fd) != 0) return Fail(ZipFailure::Write, std::strerror(errno));
  // Replaces an existing target in one step.
  if (rename(temp_.c_str(), target_.c_str()) != 0) return Fail(ZipFailure::Create, std::strerror(errno));
  temp_.clear();
  return true;
}

// May be called repeatedly, as Fail and the destructor both do; after a successful Finish it finds
// neither descriptor nor name and does nothing.
void ZipWriter::Abandon() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
}

}  // namespace kavel::standin
