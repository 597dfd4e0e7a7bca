// Writes a ZIP archive into a temporary file beside its target and puts it
// in the target's place only when the whole archive is written, so that a
// failed write (a full disk, a file-size limit) leaves no partial archive.
// Members are deflated with libdeflate, or stored where deflate would not
// make them smaller.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "standins/zip_records.h"

struct libdeflate_compressor;

namespace kavel::standin {

enum class ZipFailure {
  None,
  Create,   // the temporary file could not be made or put in place
  Write,    // a write failed
  TooBig,   // the archive would need ZIP64
  Memory,
};

struct ZipFile {
  std::string Name;          // the member name, as stored
  const uint8_t* Data = nullptr;
  uint64_t Size = 0;
  DosStamp Stamp;
  uint32_t ExternalAttributes = 0;  // the DOS attribute byte
};

class ZipWriter {
 public:
  // Deflate level 1 to 12.
  explicit ZipWriter(int level);
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // Makes the temporary file in the directory of `target`.
  bool Begin(const std::string& target);
  // A member of an existing archive, its packed bytes taken as they are.
  bool AddPacked(const ZipMember& member, const uint8_t* packed);
  bool AddFile(const ZipFile& file);
  // The central directory and end record, the archive's time set to
  // `stamp`, then the temporary file renamed to the target.
  bool Finish(int64_t stamp);
  // Removes the temporary file (also done by the destructor unless
  // Finish succeeded).
  void Abandon();

  ZipFailure Failure() const { return failure_; }
  // The system's reason for the failure, for the sysop.
  const std::string& Reason() const { return reason_; }
  const std::string& TemporaryPath() const { return temp_; }

 private:
  bool Fail(ZipFailure failure, const std::string& reason);
  bool Write(const void* data, size_t size);
  bool Append(ZipMember member, const uint8_t* packed);

  int level_;
  libdeflate_compressor* compressor_ = nullptr;
  std::string target_, temp_;
  int fd_ = -1;
  uint64_t offset_ = 0;
  std::vector<ZipMember> members_;
  std::unique_ptr<uint8_t[]> packed_;  // deflate's output, reused
  size_t packedRoom_ = 0;
  ZipFailure failure_ = ZipFailure::None;
  std::string reason_;
};

// The highest level at which a big packet's whole download stays within
// 0.3 times what Info-ZIP's zip -9 alone takes on its files, its archive
// still smaller than zip -9's (bench/prepack_download_bench.cpp).
constexpr int ZipDefaultLevel = 6;
// The deflate level: KAVEL_ZIP_LEVEL when it is a whole number from 1 to
// 12, else ZipDefaultLevel.
int ZipLevel();

}  // namespace kavel::standin
