// Opening the board's shared files by kind and mode, with the whole-file
// lock held while a file is created, replaced or appended to, and the
// door's fixed failure words. Files are held for one operation only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_handles.h"

namespace kavel::dos {
struct PathCache;
}

namespace kavel {

struct Context;

// File kinds of OpenData (the path is built from the kind).
enum FileKind : uint8_t {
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

// OpenToLock opens an existing file without waiting for it to be free, as
// a plain open does: for a caller that takes its lock next (LockForUpdate)
// and would only wait twice.
enum DataMode : uint8_t { OpenExisting = 0, CreateNew = 1, OpenToLock = 2, OpenOrCreate = 3 };
enum TextMode : uint8_t { TextRead = 0, TextCreate = 1, TextAppend = 2 };

// A failed open hands its DOS error back; a lock a writing mode cannot
// take ends the call ("Lock fail") either way. The ...OrFail forms end the
// call on any failure, with the door's "I/O error" or "Lock fail" message.
dos::Result OpenData(Context& ctx, DataFile& file, uint16_t recordSize,
                  std::string_view dirOrPath, FileKind kind, DataMode mode);
void OpenDataOrFail(Context& ctx, DataFile& file, uint16_t recordSize,
                    std::string_view dirOrPath, FileKind kind, DataMode mode);
dos::Result OpenText(Context& ctx, TextFile& file, std::string_view path, TextMode mode);
void OpenTextOrFail(Context& ctx, TextFile& file, std::string_view path, TextMode mode);
// The same with the directory looked up through `cache` (platform/dos.h),
// for a scan that opens many files of one directory.
dos::Result OpenText(Context& ctx, TextFile& file, std::string_view path, TextMode mode,
                  dos::PathCache& cache);
// Opens a text file for appending, made when it is missing, without its
// lock yet: for a writer that must hold another file's lock first and
// wants the open's look-up done before that. LockTextForAppend takes the
// lock (a failure is fatal: "Lock fail"). A closing Ctrl-Z is left to the
// caller.
dos::Result OpenTextToAppendLater(Context& ctx, TextFile& file, std::string_view path);
void LockTextForAppend(Context& ctx, TextFile& file);
// The same open, only of a file that is there as spelt (or in the
// directory of the last open): no look-up, nothing made. False when it did
// not open.
bool OpenTextToAppendIfThere(Context& ctx, TextFile& file, std::string_view path);
// Closing lets go of the lock (it belongs to the open, which the close
// ends).
void CloseData(Context& ctx, DataFile& file);
// Writes what is still buffered (an error there is not reported: call
// Flush first where it matters) and closes, which releases the lock.
void CloseText(Context& ctx, TextFile& file);
// The whole-file lock, waited for as long as Session::SharingRetries DOS
// tries would take (a millisecond each); Ok or 33. `meanwhile`: see
// dos::LockWholeFile.
dos::Result LockFile(Context& ctx, int handle, bool lock, const std::function<void()>& meanwhile = nullptr);
// Waits, as DOS's sharing retries would, while another open of the file
// holds a lock on it (the door's own other handles count too).
void SetSharingRetries(Context& ctx, int handle);

// The DOS path of a file kind, as OpenData builds it (a DOS path is cut to
// 79 characters, a native one is kept whole).
std::string DataFilePath(const Context& ctx, std::string_view dirOrPath, FileKind kind);

// Reads a whole text file into lines; false when it cannot be opened.
bool ReadTextLines(Context& ctx, std::string_view path, std::vector<std::string>& lines);

}  // namespace kavel
