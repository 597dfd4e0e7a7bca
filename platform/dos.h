// The Linux counterparts of the DOS services the door was written against.
// Paths stay in DOS form ("C:\GT\USER.CTL") everywhere the door builds,
// shows or logs them; they are translated here, at the call into Linux.
// Results are DOS error numbers in a `Result`: Ok, 2 file not found,
// 3 path not found, 4 too many open files, 5 access denied, 15 invalid
// drive, 32 sharing violation, 33 lock violation.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kavel::dos {

enum Error : uint16_t {
  Ok = 0,
  FileNotFound = 2,
  PathNotFound = 3,
  TooManyOpenFiles = 4,
  AccessDenied = 5,
  InvalidHandle = 6,
  InsufficientMemory = 8,
  InvalidDrive = 15,
  NoMoreFiles = 18,
  WriteProtect = 19,
  SeekError = 25,
  ReadFault = 30,
  GeneralFailure = 31,
  SharingViolation = 32,
  LockViolation = 33,
  DiskFull = 39,
  FileAlreadyExists = 80,  // named apart from the FileExists() test below
};

// What a DOS service returns: Ok or a DOS error number. It must be looked
// at (or dropped with a (void) and the reason why), and it is asked by name
// (Ok(), Failed(), == dos::FileNotFound), never as a number: there is no
// conversion to one. Code() is the number for the messages that show it.
class [[nodiscard]] Result {
 public:
  constexpr Result() = default;
  constexpr Result(Error error) : code_(error) {}
  constexpr explicit Result(uint16_t code) : code_(code) {}

  constexpr bool Ok() const { return code_ == 0; }
  constexpr bool Failed() const { return code_ != 0; }
  constexpr uint16_t Code() const { return code_; }
  friend constexpr bool operator==(Result, Result) = default;

 private:
  uint16_t code_ = 0;
};

Result ErrorFromErrno(int err);

// What lies behind a DOS error on a path, for the log: the native path and
// the system's reason ("/srv/gt/USER.CTL: Permission denied"), the reason
// taken from err when it is the errno that gave this code. For a path on a
// drive without a mapping, the note of UnmappedDriveNote instead.
std::string ErrorFacts(std::string_view path, Result code, int err);
// For a path on a drive letter that DOS_DRIVE_<X> does not map: the line
// that names the variable to set; else empty.
std::string UnmappedDriveNote(std::string_view path);
// The Linux path a DOS path stands for, for the sysop's screens: as found
// on disk, or as spelt where it does not exist; empty on an unmapped drive.
std::string NativeSpelling(std::string_view path);

// Translates a DOS path (drive letter through DOS_DRIVE_<X>, "\" separators,
// relative to the current directory, "." and "..") or a native path
// (beginning with "/") to a Linux path. Existing components are matched
// case-insensitively; components that do not exist keep the spelling given.
// Returns Ok, 15 for an unmapped drive, 3 when a directory component is
// missing (the last component may be missing: it is the file to create).
// Directories are read through the listings of SharedNames().
Result ToNative(std::string_view path, std::string& native);

// The native directory of the last absolute DOS path ToNative resolved with
// it, for a run of opens in one directory (the texts of one conference).
// Only the directory is kept: the file name is looked up on every call, so
// a file created meanwhile is found, and a kept directory that has gone is
// looked up afresh. What it does not notice is a second spelling of the
// directory made beside the kept one.
struct PathCache {
  std::string DosDir;     // the path up to and with its last "\" or "/"
  std::string NativeDir;  // an existing directory
};
// The native path an absolute path names when it is spelt exactly as on
// disk: the drive's root and the components joined with "/", no look-up.
// False for paths this cannot tell (relative, with "." or "..", unmapped
// drive). Opening the result finds the file ToNative would name whenever
// the file opens, since the exact spelling wins at every level there.
bool ExactNativePath(std::string_view path, std::string& native);

// Directory listings kept while the door runs, for names whose spelling on
// disk differs from the one asked for (see MatchEntry). A name found in a
// listing is checked on disk before it is used, and a name not found makes
// the listing be read again, so files created, renamed or removed
// meanwhile (by the door, the host or another node) are seen; unless the
// directory provably has not changed since (see Settled). The door keeps
// one in its Context.
struct DirectoryStamp {
  int64_t Modified = 0, Changed = 0;  // ns since 1970
  uint64_t Inode = 0, Device = 0;
  bool operator==(const DirectoryStamp&) const = default;
};
// Whether a directory that shows `stamp` when the kernel's coarse clock,
// the one file times are taken from, reads `clockNs` can change without a
// new stamp: not when one of its times lies a whole tick of its file
// system's clock before `clockNs` (and `marginNs` more), since any later
// change then carries a later time. The tick is told by the time itself:
// whole seconds may be a clock of 2 s (FAT), a fraction one no coarser
// than its last digit.
bool SettledStamp(const DirectoryStamp& stamp, int64_t clockNs, int64_t marginNs = 0);
// What a directory's times tell of changes to it (see TimesOfFileSystem).
enum class DirectoryTimes : uint8_t { Remote, Local, EveryChange };
// Whether Linux of this release (uname's, "6.13.0-1-amd64") gives ext2/3/4,
// xfs, btrfs and tmpfs multigrain time stamps: a change after a stat
// always shows as a later time (from 6.13 on).
bool KernelMarksEveryChange(std::string_view release);
bool RunningKernelMarksEveryChange();

struct NameCache {
  // Per native directory: upper-cased name -> the name on disk (the first
  // in name order when several differ in case only).
  std::unordered_map<std::string, std::unordered_map<std::string, std::string>> Dirs;
  // The directories whose listing was read once their stamp was settled,
  // with that stamp: while a directory still shows it, no name came or
  // went, and a name not in its listing is not there, in any spelling. (A
  // change in the tick of the listing is not trusted: a second one in the
  // same tick could leave the stamp.)
  std::unordered_map<std::string, DirectoryStamp> Settled;
  // On a network file system the times come from another machine's clock:
  // there a directory must also have stayed unchanged this long, far
  // beyond any drift between the two clocks.
  int64_t SettledAfterNs = 2'000'000'000;
  // A listing read after a stat of a directory whose times show every
  // change is settled at once. By the device (st_dev) the directory is on.
  std::unordered_map<uint64_t, DirectoryTimes> TimesByDevice;
  // The directory of the last file opened, for the next open in it.
  PathCache Recent;
};
// The listings of the look-ups that bring none of their own: one start-up
// lists a directory once for all of them, however it asks (a DOS service
// keeps no state of its own for a caller).
NameCache& SharedNames();
// ToNative with the listings of `names`.
Result ToNative(std::string_view path, std::string& native, NameCache& names);

// ToNative through the cache: the same results while the directory stays.
Result ToNative(std::string_view path, std::string& native, PathCache& cache,
                  NameCache* names = nullptr);

// Absolute DOS form of a path: drive and directories resolved against the
// current directory, "\" separators, "." and ".." removed. Native paths are
// returned unchanged.
std::string FullPath(std::string_view path);

// The door's current directory, in DOS form ("C:\GT" or a native path when
// the process directory is on no mapped drive).
std::string GetCurrentDir();
Result ChangeDir(std::string_view path);
Result MakeDir(std::string_view path);
Result RemoveDir(std::string_view path);
Result DeleteFile(std::string_view path);
Result RenameFile(std::string_view from, std::string_view to);
// Puts `from` in the place of `to` in one step (both in one directory): a
// reader finds the old file or the new one, never a mix. An existing `to`
// (found in any case) is replaced; otherwise `to` is created as spelt.
Result ReplaceFile(std::string_view from, std::string_view to);

bool FileExists(std::string_view path);       // a regular file
bool FileExists(std::string_view path, NameCache& names);  // through kept listings
bool DirectoryExists(std::string_view path);

struct DirEntry {
  std::string Name;        // as stored on disk
  bool IsDirectory = false;
  uint64_t Size = 0;
  time_t Modified = 0;
};
// Entries of a directory that match a DOS wildcard pattern ("*.*", "*.MES",
// "NAME??.TXT"), compared case-insensitively; the path's last component is
// the pattern. "." and ".." are never returned. Entries come in name order.
// Returns Ok (also when nothing matches: `out` is then empty) or an error
// (3 for a directory that does not exist, 15 for an unmapped drive).
Result FindFiles(std::string_view pattern, std::vector<DirEntry>& out,
                   bool includeDirectories = false);

// The DOS wildcard test FindFiles applies to each name: "*" takes the rest
// of the name or extension, "?" one character (or none at its end); a
// pattern without "." is matched against the whole name.
bool MatchesWildcard(std::string_view pattern, std::string_view name);

// Free bytes on the drive holding the path (0 on error).
uint64_t FreeDiskSpace(std::string_view path);

// Modification time of a file; 0 when it does not exist.
time_t FileTime(std::string_view path);

// MS-DOS packed date-time (date in the high word) of a local time.
uint32_t PackStamp(time_t t);
time_t UnpackStamp(uint32_t stamp);

// Country settings from the LC_TIME locale: date order 0 MDY, 1 DMY,
// 2 YMD, and the date and time separators. False when the locale cannot
// supply them (the C and POSIX locales); the caller keeps its defaults.
bool CountryInfo(int& dateOrder, char& dateSep, char& timeSep);
// The same from strftime formats (D_FMT, T_FMT); false when they name no
// day, month and year or no time separator. Leaves the results unchanged
// on false.
bool CountryFromFormats(std::string_view dateFormat, std::string_view timeFormat,
                        int& dateOrder, char& dateSep, char& timeSep);

// Searches the current directory, then the directories of a DOS style
// (";", drive letters) or Linux style (":") search path for a regular
// executable file named like `name`, case-insensitively, with or without
// its DOS extension. Returns the full path in DOS form or native form as
// the directory was given, or empty.
std::string SearchPath(std::string_view name, std::string_view searchPath);
// The same look-up in one directory (DOS or native form) only.
std::string FindProgramInDirectory(std::string_view name, std::string_view dir);

// Byte-range lock of a whole file on an open descriptor (open-file
// description lock, so it belongs to this open and not to the process).
// A lock held by another open is waited for, and taken the moment it goes,
// for as long as `tries` DOS tries a millisecond apart would have lasted
// (one try: no wait); then it reports 33. `meanwhile` (if any) is called
// between the looks of the first, short part of a wait: the waiter's own
// work that the time the lock is taken decides.
Result LockWholeFile(int fd, bool lock, int tries = 2500, const std::function<void()>& meanwhile = nullptr);

// Waits, for as long as LockWholeFile would, while another open of the
// file holds a whole-file or range write lock on it: the stand-in for DOS
// retrying a read that meets a lock. True when the file is free, false
// when the time ran out (the caller goes on; Linux does not block the read
// itself).
bool WaitUnlocked(int fd, int tries = 2500);

}  // namespace kavel::dos
