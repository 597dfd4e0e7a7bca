// PKZIP stand-in: "pkzip -ex -o NAME" packs every regular file of the
// current directory (NAME itself left out) into the ZIP archive NAME under
// DOS 8.3 names in upper case, adding to NAME when it is an archive
// already: a file replaces the member of its name in place, the others
// follow. The archive is written here, deflated with libdeflate, and takes
// the time of its newest member.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "standins/common.h"
#include "standins/zip_records.h"
#include "standins/zip_writer.h"

using namespace kavel::standin;

namespace {

// Exit codes, as PKZIP and Info-ZIP have them.
constexpr int DamagedArchive = 3;
constexpr int OutOfMemory = 4;
constexpr int TooBig = 6;
constexpr int NothingToDo = 12;
constexpr int WriteFailed = 14;
constexpr int CannotCreate = 15;
constexpr int BadArguments = 16;
constexpr int CannotRead = 18;

// The DOS name of a file: characters DOS refuses dropped, leading dots
// dropped, at most eight characters before the first dot and three after
// it, upper case. Empty when nothing is left.
std::string DosName(const std::string& name) {
  std::string out;
  int taken = 0;  // 0-8 in the name, 9-12 in the extension, 12 beyond
  for (char c : name) {
    if (std::strchr(" :\"*+,;<=>?[]|", c)) continue;
    if (c == '.') {
      if (taken == 0) continue;
      if (taken < 9) {
        out += '.';
        taken = 9;
      } else {
        taken = 12;
      }
    } else if (taken < 12 && taken != 8) {
      ++taken;
      out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
  }
  return out;
}

// A file's bytes, read into a buffer kept from file to file.
class FileReader {
 public:
  bool Read(const std::string& path, uint64_t size) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Failed();
    if (room_ < size) {
      data_.reset(new (std::nothrow) uint8_t[size]);
      room_ = data_ ? size : 0;
      if (!data_) {
        close(fd);
        memory_ = true;
        return false;
      }
    }
    size_ = 0;
    while (size_ < size) {
      const ssize_t n = read(fd, data_.get() + size_, size - size_);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        close(fd);
        return Failed();
      }
      if (n == 0) break;  // shorter now than it was: what is there goes in
      size_ += static_cast<uint64_t>(n);
    }
    close(fd);
    return true;
  }
  const uint8_t* Data() const { return data_.get(); }
  uint64_t Size() const { return size_; }
  bool OutOfMemory() const { return memory_; }
  const std::string& Reason() const { return reason_; }

 private:
  bool Failed() {
    reason_ = std::strerror(errno);
    return false;
  }
  std::unique_ptr<uint8_t[]> data_;
  uint64_t room_ = 0, size_ = 0;
  bool memory_ = false;
  std::string reason_;
};

struct Input {
  std::string path;    // in the current directory
  std::string member;  // its DOS name
  struct stat st;
};

// What goes into the archive, in order: the members kept from an
// existing archive (a file of the same name in place of its member), then
// the other files.
struct Entry {
  const ZipMember* kept = nullptr;
  const Input* file = nullptr;
};

int Report(ZipWriter& zip, const std::string& archive) {
  const std::string reason = zip.Reason().empty() ? "" : ": " + zip.Reason();
  switch (zip.Failure()) {
    case ZipFailure::TooBig:
      Complain("pkzip", archive + " would pass 4 GB or 65,534 members, more than a ZIP archive without ZIP64 holds");
      return TooBig;
    case ZipFailure::Memory: Complain("pkzip", "out of memory packing " + archive); return OutOfMemory;
    case ZipFailure::Create: Complain("pkzip", "cannot create " + archive + reason); return CannotCreate;
    case ZipFailure::Write:
    case ZipFailure::None: break;
  }
  Complain("pkzip", "cannot write " + archive + reason);
  return WriteFailed;
}

}  // namespace

int main(int argc, char** argv) {
  std::string archive;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg[0] == '-') continue;  // -ex (maximum) and -o (archive time) are always applied
    if (!archive.empty()) {
      Complain("pkzip", "only the archive name is accepted, not file specifications");
      return BadArguments;
    }
    archive = arg;
  }
  if (archive.empty()) {
    Complain("pkzip", "no archive name");
    return BadArguments;
  }
  std::string target = Native(archive);
  if (target.empty()) {
    Complain("pkzip", "no such directory for " + archive);
    return CannotCreate;
  }
  // A write past a file-size limit fails with an error instead of ending
  // the program, so that the partial archive is removed.
  signal(SIGXFSZ, SIG_IGN);
  const std::string own = BaseName(target);

  std::vector<Input> files;
  for (const std::string& name : RegularFiles(".")) {
    // Neither the archive nor an earlier run's temporary file goes in.
    if (SameName(name, own) || name.rfind(".pkzip-", 0) == 0) continue;
    Input in{name, DosName(name), {}};
    if (in.member.empty() || stat(name.c_str(), &in.st) != 0) continue;
    for (const Input& other : files)
      if (other.member == in.member) {
        Complain("pkzip", "cannot repeat names in the archive: " + other.path + " and " + name + " are both " +
                              in.member);
        return BadArguments;
      }
    if (static_cast<uint64_t>(in.st.st_size) >= ZipMostBytes) {
      Complain("pkzip", name + " is 4 GB or more, more than a ZIP archive without ZIP64 holds");
      return TooBig;
    }
    files.push_back(std::move(in));
  }
  if (files.empty()) {
    std::puts("Nothing to do!");
    return NothingToDo;
  }

  // An archive that is there already is added to.
  FileReader old;
  std::vector<ZipMember> kept;
  struct stat st;
  if (stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      Complain("pkzip", "cannot open " + archive);
      return CannotCreate;
    }
    if (st.st_size > 0) {
      if (!old.Read(target, static_cast<uint64_t>(st.st_size))) {
        Complain("pkzip", "cannot read " + archive + (old.OutOfMemory() ? ": out of memory" : ": " + old.Reason()));
        return old.OutOfMemory() ? OutOfMemory : CannotRead;
      }
      if (!ReadZipDirectory(old.Data(), old.Size(), kept)) {
        Complain("pkzip", archive + " is not a ZIP archive this packer can add to (damaged, or ZIP64)");
        return DamagedArchive;
      }
    }
  }
  std::vector<Entry> entries;
  std::vector<bool> placed(files.size(), false);
  for (const ZipMember& m : kept) {
    Entry e{&m, nullptr};
    for (size_t i = 0; i < files.size(); ++i)
      if (files[i].member == m.Name) {
        e.file = &files[i];
        placed[i] = true;
      }
    entries.push_back(e);
  }
  for (size_t i = 0; i < files.size(); ++i)
    if (!placed[i]) entries.push_back({nullptr, &files[i]});

  ZipWriter zip(ZipLevel());
  if (!zip.Begin(target)) return Report(zip, archive);
  FileReader reader;
  DosStamp newest{0, 0};
  auto later = [](DosStamp a, DosStamp b) { return a.Date != b.Date ? a.Date > b.Date : a.Time > b.Time; };
  for (const Entry& e : entries) {
    DosStamp stamp;
    if (e.file) {
      const Input& in = *e.file;
      if (!reader.Read(in.path, static_cast<uint64_t>(in.st.st_size))) {
        zip.Abandon();
        if (reader.OutOfMemory()) {
          Complain("pkzip", "out of memory reading " + in.path);
          return OutOfMemory;
        }
        Complain("pkzip", "cannot read " + in.path + ": " + reader.Reason());
        return CannotRead;
      }
      ZipFile f;
      f.Name = in.member;
      f.Data = reader.Data();
      f.Size = reader.Size();
      f.Stamp = stamp = DosStampOf(in.st.st_mtime);
      f.ExternalAttributes = (in.st.st_mode & S_IWUSR) ? 0 : 0x01;  // read-only
      if (!zip.AddFile(f)) return Report(zip, archive);
    } else {
      stamp = {e.kept->Date, e.kept->Time};
      if (!zip.AddPacked(*e.kept, old.Data() + e.kept->DataOffset)) return Report(zip, archive);
    }
    if (later(stamp, newest)) newest = stamp;
  }
  if (!zip.Finish(UnixSecondsOf(newest))) return Report(zip, archive);
  return 0;
}
