// Opening the board's shared files by kind and mode, with the whole-file
// lock held while a file is created, replaced or appended to, and the
// door's fixed failure words. Files are held for one operation only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kavel::dos {
struct PathCache;
}

namespace kavel {

struct Context;

// File kinds of OpenData (the path is built from the kind).
enum FileKind : int {
  KindPath = 0,        // the argument is the path itself
  KindUserCtl = 1,     // DataDir\USER.CTL
  KindMessageCtl = 2,  // dir\MESSAGE.CTL
  KindUserMsgCtl = 3,  // dir\USER_MSG.CTL
  KindUserMsgIdx = 4,  // dir\USER_MSG.IDX
  KindUserIdx = 5,     // DataDir\USER.IDX
  KindUserSettings = 8,  // DataDir\KAVELUSR\<UserStamp>.CTL
  KindControl = 9,     // DataDir\KAVEL.CTL
  KindJoins = 10,      // DataDir\JOINS\<name>.CTL
  KindPidFile = 11,    // DataDir\PID_FILE.BBS
};

enum DataMode : int { OpenExisting = 0, CreateNew = 1, OpenOrCreate = 3 };
enum TextMode : int { TextRead = 0, TextCreate = 1, TextAppend = 2 };

// A fixed-record file. Record numbers count from 0.
struct DataFile {
  int Handle = -1;
  uint16_t RecordSize = 0;
  bool Locked = false;
  std::string Path;  // DOS form, as shown in messages

  bool IsOpen() const { return Handle >= 0; }
  // Number of whole records in the file.
  uint32_t RecordCount() const;
  uint64_t Size() const;
  // Read or write one record; 0 or a DOS error number (a short read is 30,
  // "read fault").
  uint16_t ReadRecord(uint32_t index, void* buffer) const;
  uint16_t WriteRecord(uint32_t index, const void* buffer);
  uint16_t AppendRecord(const void* buffer);
  // Raw access at a byte offset.
  uint16_t ReadAt(uint64_t offset, void* buffer, size_t length, size_t* got = nullptr) const;
  uint16_t WriteAt(uint64_t offset, const void* buffer, size_t length);
  uint16_t Truncate(uint64_t length);
};

// A text file is read in pieces of this size.
inline constexpr size_t TextReadChunk = 16 * 1024;

// A line file: lines written end in CR LF, lines read may end in CR LF or LF.
struct TextFile {
  int Handle = -1;
  bool Locked = false;
  bool OwnBuffer = false;
  std::string Path;  // DOS form

  bool IsOpen() const { return Handle >= 0; }
  // Next line without its line end; false at the end of the file. A Ctrl-Z
  // (1Ah) ends the file as DOS text files do.
  bool ReadLine(std::string& line);
  // Up to `length` raw bytes; returns the count (0 at the end).
  size_t ReadBytes(char* buffer, size_t length);
  bool AtEnd();
  uint16_t Write(std::string_view text);      // bytes as they are
  uint16_t WriteLine(std::string_view line);  // text + CR LF
  uint16_t Flush();

  // internal buffer state
  std::string ReadBuffer;
  size_t ReadPos = 0;
  bool Eof = false;
  std::string WriteBuffer;
};

uint16_t OpenData(Context& ctx, DataFile& file, uint16_t recordSize,
                  std::string_view dirOrPath, int kind, int mode, bool fatal);
uint16_t OpenText(Context& ctx, TextFile& file, std::string_view path, int mode,
                  bool fatal);
// The same with the directory looked up through `cache` (platform/dos.h),
// for a scan that opens many files of one directory.
uint16_t OpenText(Context& ctx, TextFile& file, std::string_view path, int mode,
                  bool fatal, dos::PathCache& cache);
void CloseData(Context& ctx, DataFile& file);
// Writes what is still buffered (an error there is not reported: call
// Flush first where it matters), releases the lock and closes.
void CloseText(Context& ctx, TextFile& file);
// The whole-file lock, tried Session::SharingRetries times; 0 or 33.
uint16_t LockFile(Context& ctx, int handle, bool lock);
// Waits, as DOS's sharing retries would, while another open of the file
// holds a lock on it (the door's own other handles count too).
void SetSharingRetries(Context& ctx, int handle);

// The DOS path of a file kind, as OpenData builds it (a DOS path is cut to
// 79 characters, a native one is kept whole).
std::string DataFilePath(const Context& ctx, std::string_view dirOrPath, int kind);

// Reads a whole text file into lines; false when it cannot be opened.
bool ReadTextLines(Context& ctx, std::string_view path, std::vector<std::string>& lines);

}  // namespace kavel
