// The least a ZIP writer on libdeflate can do, as the yardstick of the
// pkzip stand-in: "bench_minimal_zip ARCHIVE DIR" packs every regular file
// of DIR, in name order, deflated at level 6 (stored where that is not
// smaller), into ARCHIVE, written in place. No DOS names, no attributes,
// no temporary file. Plain libc and libdeflate, so that its own start-up
// is as small as a program's can be.
#include <dirent.h>
#include <fcntl.h>
#include <libdeflate.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// Gathers small pieces in Buffer and writes them in order. Offset counts the bytes handed to Put,
// not those already written, so it is the archive position of the next byte even while data waits
// in Buffer. Failed is never cleared: once set, later writes are skipped, and main looks at it
// only at the end.
struct Out {
  int Fd = -1;
  uint8_t Buffer[1 << 16];
  size_t Used = 0;
  uint32_t Offset = 0;
  bool Failed = false;

  void WriteAll(const uint8_t* p, size_t size) {
    for (size_t done = 0; done < size && !Failed;) {
      const ssize_t n = write(Fd, p + done, size - done);
      if (n <= 0) Failed = true;
      else done += static_cast<size_t>(n);
    }
  }
  void Flush() {
    WriteAll(Buffer, Used);
    Used = 0;
  }
  // With 65,530 bytes waiting, a 10-byte piece does not fit, so the buffer goes out first and the
  // piece starts it anew. A piece as large as the buffer bypasses it; the flush before it keeps
  // the bytes in order.
  void Put(const void* data, size_t size) {
    Offset += static_cast<uint32_t>(size);
    const auto* p = static_cast<const uint8_t*>(data);
    if (size > sizeof Buffer - Used) Flush();
    if (size >= sizeof Buffer) return WriteAll(p, size);
    std::memcpy(Buffer + Used, p, size);
    Used += size;
  }
  // Low byte first whatever the machine's byte order, as ZIP wants: 20 goes out as 14h 00h.
  void Word(uint16_t v) {
    const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    Put(b, 2);
  }
  void Long(uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                          static_cast<uint8_t>(v >> 24)};
    Put(b, 4);
  }
};

// Kept for each packed file until all data is out, because the central directory repeats the local
// header's fields and adds its Offset.
struct Member {
  char Name[256];
  uint16_t Method, Time, Date, NameLength;
  uint32_t Crc, Packed, Size, Offset;
};

// Drops "." and "..", and with them every hidden file.
int RegularFirst(const dirent* e) { return e->d_name[0] != '.'; }

// Local and central headers share the run of fields from "needed" to the extra field. CRC and
// sizes must be known before the local header is written, as no data descriptor follows the data.
void Header(Out& out, const Member& m, bool central) {
  out.Long(central ? 0x02014b50 : 0x04034b50);
  if (central) out.Word(20);  // made by
  out.Word(20);               // needed
  out.Word(0);
  out.Word(m.Method);
  out.Word(m.Time);
  out.Word(m.Date);
  out.Long(m.Crc);
  out.Long(m.Packed);
  out.Long(m.Size);
  out.Word(m.NameLength);
  out.Word(0);  // extra field
  if (central) {
    out.Word(0);  // comment
    out.Word(0);  // disk
    out.Word(0);  // internal attributes
    out.Long(0);  // external attributes
    out.Long(m.Offset);
  }
  out.Put(m.Name, m.NameLength);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: bench_minimal_zip ARCHIVE DIR\n", stderr);
    return 2;
  }
  dirent** names = nullptr;
  const int count = scandir(argv[2], &names, RegularFirst, alphasort);
  if (count < 0) return 3;
  static Out out;
  out.Fd = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out.Fd < 0) return 15;
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
  // count is an upper bound, since skipped entries take no slot; the extra one keeps the request
  // above zero for an empty directory.
  auto* members = static_cast<Member*>(std::calloc(static_cast<size_t>(count) + 1, sizeof(Member)));
  int packed = 0;
  for (int i = 0; i < count; ++i) {
    char path[4096];
    std::snprintf(path, sizeof path, "%s/%s", argv[2], names[i]->d_name);
    const int fd = open(path, O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      if (fd >= 0) close(fd);
      continue;
    }
    const size_t size = static_cast<size_t>(st.st_size);
    auto* data = static_cast<uint8_t*>(std::malloc(size + 1));
    size_t got = 0;
    // A read may return less than asked; if the file ends early, got is the size used from here
    // on.
    while (got < size) {
      const ssize_t n = read(fd, data + got, size - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    close(fd);
    const size_t bound = libdeflate_deflate_compress_bound(compressor, got);
    auto* deflated = static_cast<uint8_t*>(std::malloc(bound));
    const size_t deflatedSize = libdeflate_deflate_compress(compressor, data, got, deflated, bound);
    Member& m = members[packed++];
    m.NameLength = static_cast<uint16_t>(std::strlen(names[i]->d_name));
    std::memcpy(m.Name, names[i]->d_name, m.NameLength);
    tm local{};
    localtime_r(&st.st_mtime, &local);
    // Two-second steps: 13:45:30 gives 13<<11 | 45<<5 | 15 = 28079.
    m.Time = static_cast<uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
    // tm_year counts from 1900, DOS years from 1980, hence 80.
    m.Date = static_cast<uint16_t>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    m.Crc = libdeflate_crc32(0, data, got);
    m.Size = static_cast<uint32_t>(got);
    // Taken before Header moves it, so it points at the local header.
    m.Offset = out.Offset;
    // Zero means the output did not fit in bound. An empty file is stored too, as its deflated
    // form is longer than nothing.
    const bool stored = deflatedSize == 0 || deflatedSize >= got;
    m.Method = stored ? 0 : 8;
    m.Packed = static_cast<uint32_t>(stored ? got : deflatedSize);
    Header(out, m, false);
    out.Put(stored ? data : deflated, m.Packed);
    std::free(deflated);
    std::free(data);
  }
  const uint32_t directory = out.Offset;
  for (int i = 0; i < packed; ++i) Header(out, members[i], true);
  // Taken before the end record, whose own bytes advance Offset.
  const uint32_t directorySize = out.Offset - directory;
  out.Long(0x06054b50);
  out.Word(0);
  out.Word(0);
  out.Word(static_cast<uint16_t>(packed));
  out.Word(static_cast<uint16_t>(packed));
  out.Long(directorySize);
  out.Long(directory);
  out.Word(0);
  out.Flush();
  const bool closed = close(out.Fd) == 0;
  return closed && !out.Failed ? 0 : 14;
}
