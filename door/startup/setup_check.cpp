/*
 * Runs the door's own start-up steps without a call and turns each outcome into a finding: a
 * level, a place and a text. RunSetupCheck parses the arguments, CheckSetup runs a Checker, and
 * FormatSetupReport splits the findings between standard output and standard error, which also
 * settles the exit code. The steps share one Context that earlier steps fill for later ones, so
 * their order matters: the environment and GT.CNF must be read before the directories, files and
 * programs they name can be looked at. A fatal error in a step run through Door becomes a finding
 * and the check goes on.
 */
#include "door/startup/setup_check.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "door/core/context.h"
#include "door/core/fatal_error.h"
#include "door/data/conference_table.h"
#include "door/data/file_paths.h"
#include "door/data/front_settings.h"
#include "door/data/host_users.h"
#include "door/data/message_directory.h"
#include "door/data/passwords.h"
#include "door/external/transfer_programs.h"
#include "door/line/serial_line.h"
#include "door/line/serial_port.h"
#include "door/records/caller_passwords.h"
#include "door/records/control_record.h"
#include "door/records/host_user_record.h"
#include "door/records/text_helpers.h"
#include "door/startup/door_config_file.h"
#include "door/startup/drop_file.h"
#include "door/startup/early_phase.h"
#include "door/startup/host_config_file.h"
#include "door/startup/start_session.h"
#include "platform/dos.h"
#include "platform/program_search.h"
#include "platform/run_lock.h"

// Walked entry by entry for the DOS_DRIVE_ variables, because getenv could not tell which letters
// are set.
extern char** environ;

namespace kavel {

namespace {

namespace fs = std::filesystem;

// Stands in for the door's screen output, so steps run by the check print nothing of their own
// among the findings.
void Silent(Context&, std::string_view) {}

// The lines the door's lower layers log while the check runs them (an
// "Invalid directory" of the message directory): the log goes through a
// plain function, so they are collected here, for this thread's check.
thread_local std::vector<std::string>* CheckLog = nullptr;

// Outside Checker::Run the pointer is null and the line is dropped. The line is copied, since a
// view need not outlive the call.
void CollectLog(Context&, std::string_view line) {
  if (CheckLog) CheckLog->emplace_back(line);
}

// An unset variable and an empty one give the same result. CheckFrontEnd calls getenv itself
// because there the difference between set and unset decides the level.
std::string EnvText(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// A DOS path with the Linux path it stands for, when its drive is mapped.
std::string Described(std::string_view path) {
  // A leading slash marks a path that is already a Linux path, so there is no second form to add.
  if (path.starts_with('/')) return std::string(path);
  const std::string native = dos::NativeSpelling(path);
  return std::string(path) + (native.empty() ? "" : " (" + native + ")");
}

// "C:\GT" under DOS_DRIVE_C=/srv/bbs/c/GT: the mapping names the first
// directory of the path itself. The fix, or empty.
std::string TooDeepFix(std::string_view path) {
  // Four characters are the least that hold a directory name after the drive, as in "C:\G", which
  // also keeps the substr(3) below in range.
  if (path.size() < 4 || path[1] != ':' || path[2] != '\\') return {};
  const std::string variable = "DOS_DRIVE_" + UpperText(path.substr(0, 1));
  const std::string root = EnvText(variable.c_str());
  if (root.empty() || root[0] != '/') return {};
  fs::path mapped = fs::path(root).lexically_normal();
  // A root written with a trailing slash, "/srv/bbs/c/GT/", keeps an empty filename after
  // lexically_normal. Its parent_path is "/srv/bbs/c/GT", whose last name can then be compared.
  if (mapped.filename().empty()) mapped = mapped.parent_path();
  // For "C:\GT\DATA" the next backslash is at 5, so the count is 2 and the name is "GT". For
  // "C:\GT" find gives npos, and the huge count that results is cut to the end of the path.
  const std::string_view first = path.substr(3, path.find('\\', 3) - 3);
  // The names are compared in upper case, because DOS names ignore case while the Linux directory
  // may be spelled "gt".
  if (first.empty() || UpperText(mapped.filename().string()) != UpperText(first) || mapped.parent_path().empty())
    return {};
  // With the root /srv/bbs/c/GT and the path C:\GT the advice ends in "set
  // DOS_DRIVE_C=/srv/bbs/c".
  return variable + "=" + root + " maps " + std::string(path.substr(0, 2)) + " one level too deep, to " +
         std::string(first) + " itself: set " + variable + "=" + mapped.parent_path().string();
}

// The system's reason a DOS path is not what it should be, with the fix
// when it is known; empty when it is fine.
std::string MissingReason(std::string_view path, bool directory) {
  // The reasons are tried from the most specific to the least: an unmapped drive, then a path of
  // the wrong kind, and last plain absence, with the mapping advice if it fits. Callers take an
  // empty result as success.
  if (directory ? dos::DirectoryExists(path) : dos::FileExists(path)) return {};
  std::string note = dos::UnmappedDriveNote(path);
  if (!note.empty()) return note;
  if (directory ? dos::FileExists(path) : dos::DirectoryExists(path))
    return directory ? "not a directory" : "a directory, not a file";
  const std::string fix = TooDeepFix(path);
  // ENOENT is named outright because the existence tests above answer yes or no and give no error
  // code to report.
  return std::string(std::strerror(ENOENT)) + (fix.empty() ? "" : ": " + fix);
}

// 0 when the door's user may write in the directory, else why not.
int WriteError(std::string_view path) {
  // A path that has no Linux form counts as missing. Making a file in a directory needs both write
  // and search permission, hence W_OK with X_OK. access judges by the real user id, so the answer
  // holds for the user who runs the check.
  std::string native;
  if (dos::ToNative(path, native).Failed()) return ENOENT;
  return access(native.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

// Zero stands for a failure as well as for an empty file, so CheckRecordFile asks MissingReason
// first.
uint64_t SizeOf(std::string_view path) {
  std::string native;
  struct stat st;
  if (dos::ToNative(path, native).Failed() || stat(native.c_str(), &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

// Resolves links, so two spellings of one directory compare equal. A path that does not resolve
// gives an empty string, and two such results would also be equal, so a caller must rule out the
// empty case before comparing. The buffer comes from realpath's own allocation and must be freed;
// free accepts null.
std::string RealPath(const std::string& path) {
  char* real = path.empty() ? nullptr : realpath(path.c_str(), nullptr);
  std::string out = real ? real : "";
  std::free(real);
  return out;
}

// A Linux tool along the native PATH, past the directory of the stand-ins
// (whose names, arj and lha, are those of the tools).
std::string FindTool(std::string_view name, const std::string& standinDir) {
  const std::string list = EnvText("PATH");
  const std::string own = RealPath(standinDir);
  // The bound is <= so that the last element is handled like the others. For "/usr/bin:/bin", 13
  // characters long, start goes 0, 9, 14 and the loop ends; an empty list gives one round that is
  // skipped.
  for (size_t start = 0; start <= list.size();) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    std::string dir = list.substr(start, end - start);
    start = end + 1;
    if (dir.empty() || (!own.empty() && RealPath(dir) == own)) continue;
    std::string candidate = dir + "/" + std::string(name);
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// "crw------- root:root"
std::string ModeAndOwner(const struct stat& st) {
  // A terminal of mode 0620 in group tty comes out as "crw--w---- group tty".
  std::string mode = S_ISCHR(st.st_mode) ? "c" : S_ISDIR(st.st_mode) ? "d" : "-";
  const char* bits = "rwxrwxrwx";
  // 0400 shifted right by i visits the nine permission bits from the owner's read to the others'
  // execute, in step with the letters of bits.
  for (int i = 0; i < 9; ++i) mode += (st.st_mode & (0400 >> i)) ? bits[i] : '-';
  // getgrgid gives null for a group id without an entry, and the number is shown then. Its result
  // may be overwritten by the next call, so the name is copied at once.
  const group* g = getgrgid(st.st_gid);
  return mode + " group " + (g ? std::string(g->gr_name) : std::to_string(st.st_gid));
}

// How to let the door's user read and write a device it may not open.
std::string DeviceAccessFix(const struct stat& st) {
  const group* g = getgrgid(st.st_gid);
  // Joining the group helps only if the group has both read and write: 0660 passes, while 0620 &
  // 060 is 020 and does not. Group 0 is left out, so nobody is told to join root's group.
  if (st.st_gid != 0 && g && (st.st_mode & 060) == 060)
    return "add the door's user to group " + std::string(g->gr_name);
  return "give the device to a group of the door's user with read and write for it (chgrp, chmod g+rw, or a "
         "udev rule)";
}

// Where GTPATH, given as a Linux path, lies in DOS form: on a mapped drive
// when one holds it, else as C: with the mapping to make.
std::string DosFormOf(const std::string& native) {
  // The first mapping in environment order that holds the path wins.
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    // "DOS_DRIVE_" is ten characters, so the letter is at 10, "=" at 11 and the value's first
    // character at 12; a size of 13 makes these indexes valid. A value that is not absolute cannot
    // hold the path.
    if (!entry.starts_with("DOS_DRIVE_") || entry.size() < 13 || entry[11] != '=' || entry[12] != '/') continue;
    std::string root = entry.substr(12);
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    // The slash after root keeps /srv/bbs/c from claiming /srv/bbs/cd.
    if (native == root || native.starts_with(root + "/")) {
      // With DOS_DRIVE_C=/srv/bbs/c, the path /srv/bbs/c/gt leaves "/gt", which becomes "C:\GT".
      // The root itself leaves nothing and becomes "C:\".
      std::string rest = native.substr(root.size());
      for (char& c : rest) c = c == '/' ? '\\' : c;
      return entry.substr(10, 1) + ":" + (rest.empty() ? "\\" : UpperText(rest));
    }
  }
  // No mapping holds the path, so one is proposed: /srv/bbs/gt gives "C:\GT, with
  // DOS_DRIVE_C=/srv/bbs". A path without a last name, such as one ending in a slash, gets the
  // plain example C:\GT.
  const fs::path p = fs::path(native).lexically_normal();
  const std::string name = UpperText(p.filename().string());
  if (name.empty() || p.parent_path().empty()) return "C:\\GT";
  return "C:\\" + name + ", with DOS_DRIVE_C=" + p.parent_path().string();
}

// Where a finding belongs: a Linux path, empty when no file can be named, and a line, 0 when none
// is known. Located leaves out whatever is unset.
struct Place {
  std::string Where;
  size_t Line = 0;
};

// One run of the check. What a step learns stays in ctx_ and the members for the steps after it,
// and Run moves the report out, so an instance gives its report once.
class Checker {
 public:
  explicit Checker(std::vector<std::string> args) : args_(std::move(args)), ctx_(std::make_unique<Context>()) {
    // The callbacks are set before a step can run, because the door's lower layers write to the
    // screen and the log through them.
    DoorOutput& out = ctx_->output;
    out.Send = Silent;
    out.Log = CollectLog;
    ctx_->terminal.Display = LocalDisplay::None;
    ctx_->session.Opt.LogEnabled = false;  // a check writes no log line
  }

  // Without a usable GTPATH nothing else can be located, and without GT.CNF the data, text and log
  // directories are unknown, so those two steps gate the rest. CheckDrives sets workDrive_ for
  // CheckWrittenDirectories, and CheckDropFile sets the caller that CheckDoorConfigFile and
  // CheckUserFiles use, so they may not change places.
  SetupReport Run() {
    // CheckLog points into this object. The guard clears it even when an exception leaves Run, or
    // a later log line would write through a dangling pointer.
    struct Collecting {
      explicit Collecting(std::vector<std::string>* lines) { CheckLog = lines; }
      ~Collecting() { CheckLog = nullptr; }
    } collecting(&logged_);
    if (CheckEnvironment()) {
      CheckDrives();
      if (CheckHostConfig()) {
        CheckDropFile();
        CheckDoorConfigFile();
        CheckMessageDirectory();
        CheckPasswords();
        CheckUserFiles();
        CheckControlFile();
        CheckWrittenDirectories();
        CheckPrograms();
        CheckLine();
        CheckFrontEnd();
      }
    }
    return std::move(report_);
  }

 private:
  void Add(SetupFinding::Level level, const Place& at, std::string text) {
    report_.Findings.push_back({level, at.Where, at.Line, std::move(text)});
  }
  void Ok(const Place& at, std::string text) { Add(SetupFinding::Ok, at, std::move(text)); }
  // A note leaves the exit code at 0; it tells of something absent or in use that does not count
  // against the setup.
  void Note(const Place& at, std::string text) { Add(SetupFinding::Note, at, std::move(text)); }
  // A single problem makes the exit code 1, since FormatSetupReport puts it in the error text.
  void Problem(const Place& at, std::string text) { Add(SetupFinding::Problem, at, std::move(text)); }

  // The file itself, by its Linux path (empty on an unmapped drive).
  static Place File(std::string_view dosPath, size_t line = 0) { return {dos::NativeSpelling(dosPath), line}; }

  // A step of the door's own start-up; its fatal error is a problem, and
  // the check goes on with the next step.
  template <typename Step>
  bool Door(const Place& at, const std::string& what, Step&& step) {
    // Two exceptions are turned into findings, a fatal error and an orderly end of the door;
    // others pass through. What the step put into ctx_ before it stopped stays there.
    try {
      step();
      return true;
    } catch (const FatalErrorRaised& stop) {
      // The log detail is preferred, and the note is the fallback. With neither, the brackets are
      // left out.
      std::string facts = stop.Facts.LogDetail.empty() ? stop.Facts.Note : stop.Facts.LogDetail;
      Problem(at, what + ": " + stop.Message + (facts.empty() ? "" : " (" + facts + ")"));
    } catch (const DoorExit&) {
      Problem(at, what + ": the door would end here");
    }
    return false;
  }

  // A directory the board names: there, and (when the door writes in it)
  // writable. A missing one is reported where it is named (`named`, or the
  // environment); one that is there but not writable, by its own path.
  bool CheckDirectory(const std::string& what, const std::string& dir, bool written, const Place& named = {}) {
    // WriteError would also call a missing directory ENOENT, but without the mapping advice, so
    // existence is settled first.
    if (std::string reason = MissingReason(dir, true); !reason.empty()) {
      Problem(named, what + " " + Described(dir) + ": " + reason);
      return false;
    }
    if (int err = written ? WriteError(dir) : 0; err != 0) {
      Problem(File(dir), what + " " + dir + ": " + std::strerror(err) + " (the door writes there)");
      return false;
    }
    Ok(File(dir), what + " " + dir);
    return true;
  }

  bool CheckEnvironment() {
    Session& s = ctx_->session;
    const std::string path = EnvText("PATH");
    const std::string host = EnvText("GTPATH");
    // The step does not return here, so a run with neither variable set reports both at once.
    if (path.empty()) Problem({}, "PATH is not set: the door ends at once with exit code 1 (set PATH=/usr/bin:/bin)");
    if (host.empty()) {
      Problem({}, "GTPATH is not set: set it to the host's directory in DOS form, e.g. C:\\GT");
      return false;
    }
    // Waits until GTPATH has been looked at, and stops before ReadEnvironment runs without a PATH.
    if (path.empty()) return false;
    // Fills the session from the environment; HostDir, used from here on, comes from it.
    ReadEnvironment(*ctx_);
    // The door reads such a path too, but writes it into every path it
    // builds, logs and hands to the host and the DOS programs.
    if (host[0] == '/')
      Problem({}, "GTPATH=" + host + " is a Linux path: use the DOS form, " + DosFormOf(host));
    else
      Ok({}, "PATH and GTPATH=" + s.HostDir + " are set");
    // COMSPEC may be a bare name found by the search or a path to a file; either one is enough.
    if (!s.ShellPath.empty() && dos::SearchPath(s.ShellPath, "").empty() && !dos::FileExists(s.ShellPath))
      Problem({}, "COMSPEC=" + Described(s.ShellPath) + ": " + std::strerror(ENOENT) +
                      " (unset it: the door then uses its own command)");
    // This result decides whether the check goes on. Writing is not tested for the host's
    // directory.
    return CheckDirectory("GTPATH", s.HostDir, false);
  }

  void CheckDrives() {
    for (char** e = environ; *e; ++e) {
      std::string entry = *e;
      // The limit is 12 here, not 13 as in DosFormOf, so that an empty value, "DOS_DRIVE_C=", gets
      // through and is reported as not absolute.
      if (!entry.starts_with("DOS_DRIVE_") || entry.size() < 12 || entry[11] != '=') continue;
      const std::string letter = entry.substr(10, 1);
      const std::string value = entry.substr(12);
      const std::string what = "drive " + letter + ": DOS_DRIVE_" + letter + "=" + value;
      struct stat st;
      // stat is reached for absolute values only, and its errno is read in the very next branch,
      // before another call can change it.
      if (value.empty() || value[0] != '/')
        Problem({}, what + ": not an absolute path");
      else if (stat(value.c_str(), &st) != 0)
        Problem({}, what + ": " + std::strerror(errno));
      else if (!S_ISDIR(st.st_mode))
        Problem({}, what + ": not a directory");
      else
        Ok({value}, "drive " + letter + ":");
    }
    // workDrive_ stays empty, which later makes CheckWrittenDirectories skip the node's lock.
    if (args_.empty()) {
      Note({}, "work drive: none given (kavel --check D: checks the one the host passes)");
      return;
    }
    // Keeps just the letter and colon: both "d:" and "d:\work" become "D:".
    workDrive_ = UpperText(args_[0].substr(0, 2));
    CheckDirectory("work drive", workDrive_ + "\\", true);
  }

  bool CheckHostConfig() {
    Session& s = ctx_->session;
    const std::string path = s.HostDir + "\\GT.CNF";
    // Tested ahead of LoadHostConfig so that a missing file gets the drive and mapping advice in
    // place of a bare open error.
    if (std::string reason = MissingReason(path, false); !reason.empty()) {
      Problem({}, "GT.CNF " + Described(path) + ": " + reason + " (the door ends with exit code 3)");
      return false;
    }
    const Place file = File(path);
    HostConfigRead read;
    if (!Door(file, "GT.CNF", [&] { read = LoadHostConfig(*ctx_); })) return false;
    if (read.OpenError.Failed()) {
      Problem(file, "GT.CNF: " + dos::ErrorFacts(path, read.OpenError, read.Errno) +
                        " (the door ends with exit code 3)");
      return false;
    }
    // Kept for HostLine, so that later findings can point at the line a value came from.
    hostLines_ = read.KeyLines;
    // A fault is reported but does not end the step: the values read so far are still checked, and
    // one run shows more of what is wrong.
    if (!read.Fault.empty())
      Problem({file.Where, read.FaultLine}, read.Fault + ": the door ends with exit code 3");
    const HostConfig& h = s.Host;
    Ok(file, "GT.CNF " + path + ": node " + std::to_string(h.NodeNumber) + ", COM" + std::to_string(h.ComPort));
    // Pairs a directory with its GT.CNF key, so that a missing one is reported at the line that
    // names it.
    const struct {
      const char* key;
      const char* what;
      const std::string* dir;
      bool written;
    } dirs[] = {
        {"LR", "LR data directory", &h.DataDir, false},
        {"LO", "LO log directory", &h.LogDir, false},
        {"BB", "BB text directory", &h.TextDir, false},
        {"DD", "DD bulletin directory", &h.BulletinDir, false},
        {"TP", "TP download directory", &s.DownloadDir, true},  // packets are copied there
        {"UP", "UP upload directory", &s.UploadDir, false},
    };
    // Directories left empty are skipped. DataDir and LogDir are tested here for existence alone;
    // CheckWrittenDirectories tests them for writing.
    for (const auto& d : dirs)
      if (!d.dir->empty()) CheckDirectory(d.what, *d.dir, d.written, HostLine(d.key));
    // The check goes on without it, and CheckMessageDirectory then skips its own test of the
    // sysop's conference.
    if (h.SysopBase.empty())
      Problem(file, "no SM line (the sysop's conference): add one with the message directory of the sysop's "
                    "conference");
    return true;
  }

  // The GT.CNF line a key was taken from (the file alone for a default).
  Place HostLine(const std::string& key) const {
    const auto at = hostLines_.find(key);
    return {dos::NativeSpelling(ctx_->session.HostDir + "\\GT.CNF"), at == hostLines_.end() ? 0 : at->second};
  }

  void CheckDropFile() {
    Session& s = ctx_->session;
    const std::string path = s.HostDir + "\\GTUSER.BBS";
    // The host writes the file for a call, so its absence between calls is a note. caller_ stays
    // empty and CheckUserFiles leaves out the lookup.
    if (!dos::FileExists(path)) {
      Note({}, "drop file " + Described(path) + ": none now (the host writes it for each call)");
      return;
    }
    std::string native;
    std::string first;
    std::ifstream in;
    // A C++ stream knows nothing of DOS paths, so the name is translated before it is opened.
    if (dos::ToNative(path, native).Ok()) in.open(native, std::ios::binary);
    if (!in || !std::getline(in, first) || first.empty()) {
      Problem(File(path), std::string("drop file: ") + (in ? "empty" : std::strerror(errno)) +
                              " (a call ends with exit code 3)");
      return;
    }
    const LaunchCaller caller = ReadDropFile(*ctx_);
    // Upper case is the form in which CheckUserFiles later looks the caller up.
    caller_ = UpperText(caller.Name);
    s.CallerKey = caller_;  // as start-up has it, for the per-user lines of KAVEL.CNF
    const std::string connection = caller.Local ? "LOCAL" : std::to_string(caller.ConnectSpeed);
    Ok(File(path), "drop file: caller " + caller.Name + ", " + connection);
  }

  void CheckDoorConfigFile() {
    DoorConfigCheck check;
    if (!Door({}, "KAVEL.CNF", [&] { check = CheckDoorConfig(*ctx_); })) return;
    // The door can run on its defaults, so having no file is a note, while a file that is there
    // but cannot be read is a problem.
    if (check.Path.empty()) {
      Note({}, "KAVEL.CNF: none in " + Described(ctx_->session.HostDir) + " or the data directory: the defaults");
      return;
    }
    const Place file = File(check.Path);
    if (!check.ReadError.empty()) {
      Problem(file, "KAVEL.CNF: " + check.ReadError + ": the defaults are used");
      return;
    }
    if (check.ByteOrderMark)
      Note({file.Where, 1}, "a UTF-8 byte-order mark begins the file: the door skips it, but reads the file as "
                            "code page 437 (save it as plain text, without the mark)");
    for (const ConfigLineFinding& f : check.Findings) Problem({file.Where, f.Line}, f.Text);
    // Says so only when no line has a finding; the byte-order mark is a note and does not prevent
    // it.
    if (check.Findings.empty()) Ok(file, "KAVEL.CNF " + check.Path + ": every line is used");
    const DoorConfig& config = ctx_->config;
    if (!config.DoorBulletinDir.empty()) CheckDirectory("BU bulletin directory", config.DoorBulletinDir, false, file);
    const std::pair<const char*, const std::string*> files[] = {
        {"WE welcome file", &config.WelcomeFile}, {"NE news file", &config.NewsFile}, {"BY goodbye file", &config.GoodbyeFile}};
    for (const auto& [what, name] : files) {
      if (name->empty()) continue;
      // Either the name as configured or the same name with the extension .BBS is enough; the file
      // is reported when both are missing.
      if (FindHostFile(*ctx_, *name).empty() && FindHostFile(*ctx_, ChangeExtension(*name, ".BBS")).empty())
        Problem(file, std::string(what) + " " + *name + ": " + std::strerror(ENOENT) +
                          " (looked for in the current directory, " + ctx_->session.HostDir + " and " +
                          ctx_->session.Host.TextDir + ")");
    }
  }

  void CheckMessageDirectory() {
    Context& ctx = *ctx_;
    const std::string path = FindHostFile(ctx, "GTMDIR.BBS");
    if (path.empty()) {
      Note({}, "GTMDIR.BBS: not in " + Described(ctx.session.HostDir) + " or " + Described(ctx.session.Host.TextDir) +
                   ": conferences from KAVEL.CNF only");
    } else {
      // Every conference, whatever its class: the sysop's view.
      ctx.board.IsSysop = true;
      // Drops lines logged by earlier steps, so the loop below sees those of LoadMessageDirectory
      // alone.
      logged_.clear();
      if (Door(File(path), "GTMDIR.BBS", [&] { LoadMessageDirectory(ctx); })) Ok(File(path), "GTMDIR.BBS " + path);
      // Reached after a fatal error too, because Door catches it, so later steps do not keep the
      // sysop's view.
      ctx.board.IsSysop = false;
      for (const std::string& line : logged_)
        if (line.starts_with("Invalid directory [")) {
          // The prefix "Invalid directory [" is 19 characters, and the closing bracket is one
          // more. For "Invalid directory [C:\GT\MSG]", 29 characters long, 29 - 20 leaves the 9 of
          // C:\GT\MSG.
          const std::string dir = line.substr(19, line.size() - 20);
          Problem(File(path), "conference directory " + Described(dir) + ": " + MissingReason(dir, true) +
                                  " (the door leaves the conference out)");
        }
    }
    DropUnnamed(ctx);
    // The table holds only conferences whose directory was there (the
    // lines that name others are reported above): what is left to see is
    // whether replies can be posted.
    size_t good = 0;
    // Existence is asked before the write test, so a directory that is gone gets its fuller
    // reason. A conference adds to good only when it passes both.
    for (const Conference& conf : ctx.conferences.Entries) {
      const std::string what = "conference " + std::to_string(conf.Number) + " " + TrimRight(conf.Name);
      if (std::string reason = MissingReason(conf.Directory, true); !reason.empty())
        Problem({}, what + " " + Described(conf.Directory) + ": " + reason);
      else if (int err = WriteError(conf.Directory); err != 0)
        Problem(File(conf.Directory), what + " " + conf.Directory + ": " + std::strerror(err) +
                                          " (replies are posted there)");
      else
        ++good;
    }
    // An ok finding even when the count falls short, because the conferences that failed have been
    // reported one by one above.
    Ok({}, std::to_string(good) + " of " + std::to_string(ctx.conferences.Entries.size()) +
               " conferences have a writable directory");
    const std::string& sysop = ctx.session.Host.SysopBase;
    // An empty base was already reported in CheckHostConfig and is not reported twice.
    if (!sysop.empty() && !FindConferenceByPath(ctx, sysop))
      Problem(HostLine("SM"), "Sysop message base [" + sysop +
                                  "] not specified as a conference: add it to GTMDIR.BBS or KAVEL.CNF");
  }

  void CheckPasswords() {
    const std::string path = FindHostFile(*ctx_, "GTPASSWD.BBS");
    // Unlike GTMDIR.BBS, which KAVEL.CNF can make up for, a missing password file is a problem.
    if (path.empty()) {
      Problem({}, "GTPASSWD.BBS: not in " + Described(ctx_->session.HostDir) + " or " +
                      Described(ctx_->session.Host.TextDir) + ": Cannot find file [GTPASSWD.BBS]");
      return;
    }
    if (Door(File(path), "GTPASSWD.BBS", [&] { ReadPasswords(*ctx_); })) Ok(File(path), "GTPASSWD.BBS " + path);
  }

  // The files are plain runs of records of one size, so a remainder means a damaged or cut file.
  // With records of 100 bytes, 250 bytes would leave 50 over. An empty file passes with 0 records.
  void CheckRecordFile(const std::string& name, uint16_t recordSize) {
    const std::string path = ctx_->session.Host.DataDir + "\\" + name;
    if (std::string reason = MissingReason(path, false); !reason.empty()) {
      Problem({}, name + " " + Described(path) + ": " + reason);
      return;
    }
    const uint64_t size = SizeOf(path);
    if (size % recordSize != 0)
      Problem(File(path), name + ": " + std::to_string(size) + " bytes, not whole records of " +
                              std::to_string(recordSize));
    else
      Ok(File(path), name + ": " + std::to_string(size / recordSize) + " records");
  }

  void CheckUserFiles() {
    CheckRecordFile("USER.CTL", HostUserSize);
    CheckRecordFile("USER.IDX", IndexSlotSize);
    if (caller_.empty()) return;
    const Place file = File(ctx_->session.Host.DataDir + "\\USER.CTL");
    bool found = false;
    // Door returns true when the lookup ran to its end, so a fatal error inside it is reported
    // once and not again as an unknown user.
    if (Door(file, "the drop file's caller", [&] { found = GetHostUser(*ctx_, caller_); }) && !found)
      Problem(file, "Cannot find user [" + ProperName(caller_) + "] hash code [" + HexWord(NameHash(caller_)) +
                        "] (the drop file's caller)");
  }

  void CheckControlFile() {
    const std::string path = ctx_->session.Host.DataDir + "\\KAVEL.CTL";
    if (!dos::FileExists(path)) {
      Note({}, "KAVEL.CTL " + Described(path) + ": none yet (the first caller makes it)");
      return;
    }
    CheckRecordFile("KAVEL.CTL", ControlRecordSize);
    std::string native;
    std::ifstream in;
    if (dos::ToNative(path, native).Ok()) in.open(native, std::ios::binary);
    uint8_t buf[ControlRecordSize] = {};
    // A file shorter than one record ends the step without a finding here; CheckRecordFile has
    // already reported a size that is not a whole number of records.
    if (!in.read(reinterpret_cast<char*>(buf), sizeof buf)) return;
    ControlRecord header;
    DecodeControlRecord(buf, header);
    // The first record is a header whose user name field holds the revision. The whole field is
    // compared, but no more than ten characters of it are shown.
    if (header.UserName != RevisionText)
      Problem(File(path), "KAVEL.CTL found [" + header.UserName.substr(0, 10) + "] expected [" +
                              std::string(RevisionName) + "]: run kvconv");
  }

  void CheckWrittenDirectories() {
    const HostConfig& h = ctx_->session.Host;
    CheckDirectory("data directory (KAVEL.CTL, PID_FILE.BBS, JOINS)", h.DataDir, true);
    // These two are tested when they exist, and their absence is not reported. sub + 1 drops the
    // backslash for the label.
    for (const char* sub : {"\\KAVELUSR", "\\JOINS"})
      if (dos::DirectoryExists(h.DataDir + sub)) CheckDirectory(std::string(sub + 1) + " directory", h.DataDir + sub, true);
    CheckDirectory("log directory", h.LogDir, true);
    if (workDrive_.empty()) return;
    const std::string workDir = workDrive_ + "\\KAVEL" + std::to_string(h.NodeNumber) + ".WRK";
    std::string holder;
    // The lock lies beside the work directory under the same name: node 1 on D: has D:\KAVEL1.WRK
    // and D:\KAVEL1.LCK. A held lock is a note, since a node in use is no error of the setup.
    if (dos::RunLockHeld(ChangeExtension(workDir, ".LCK"), holder))
      Note(File(workDir), "node " + std::to_string(h.NodeNumber) + ": " + workDir + ": in use [" + holder + "]");
  }

  // Whether a program found for the door is one of its own stand-ins: they
  // lie in its private directory or beside the program.
  bool IsStandin(const std::string& native) const {
    const std::string dir = RealPath(fs::path(native).parent_path().string());
    const Session& s = ctx_->session;
    return !dir.empty() && (dir == RealPath(s.PrivateDir) || dir == RealPath(s.DoorDir));
  }

  // Finds each DOS program as start-up does, then works out which Linux tool must lie behind it. A
  // program ends as missing, as the Linux tool itself, as lacking its tool, or as ok.
  void CheckPrograms() {
    Session& s = ctx_->session;
    struct Tool {
      const char* names[2];  // either will do
      const char* package;   // Debian's
    };
    struct Program {
      const char* label;
      const char* names[3];  // searched in this order, as start-up does
      const char* missing;   // the fatal error, or empty for a program the door can do without
      Tool tools[2];         // the Linux tools behind the stand-in
    } programs[] = {
        {"PKZIP", {"PKZIP.EXE"}, "PKZIP.EXE not found in DOS path", {}},  // packs by itself
        {"PKUNZIP", {"PKUNZIP.EXE"}, "PKUNZIP.EXE not found in DOS path", {{{"unzip"}, "unzip"}}},
        {"ARJ", {"ARJ.EXE"}, "", {{{"arj"}, "arj"}}},
        {"LHA", {"LHARC.EXE", "LHA.EXE"}, "", {{{"lhasa"}, "lhasa"}, {{"jlha", "lha"}, "jlha-utils"}}},
        {"GSZ", {"GSZ.EXE", "DSZ.EXE", "DSZ.COM"}, "GSZ.EXE, DSZ.EXE or DSZ.COM not found in DOS path",
         {{{"sz", "lsz"}, "lrzsz"}, {{"rz", "lrz"}, "lrzsz"}}},
    };
    dos::ProgramFinder search(s.DosPath);
    for (const Program& p : programs) {
      const std::string label = p.label;
      std::string found;
      for (const char* name : p.names)
        if (name && found.empty()) found = FindExternalProgram(s, search, name);
      if (found.empty()) {
        const std::string text = label + ": not in KAVEL's own directory nor along PATH (" + s.DosPath + ")";
        // The text for a missing program also decides its level: the two archivers with an empty
        // one, ARJ and LHA, are merely not offered.
        if (*p.missing) Problem({}, text + ": " + p.missing);
        else Note({}, text + ": that archiver is not offered");
        continue;
      }
      const std::string native = dos::NativeSpelling(found);
      const std::string dir = fs::path(native).parent_path().string();
      const bool standin = IsStandin(native);
      std::string tools, missing;
      bool itself = false;
      for (const Tool& tool : p.tools) {
        std::string path;
        for (const char* name : tool.names) {
          // Stops at the first alternative that is found, and also once the program has proved to
          // be the Linux tool.
          if (!name || itself || !path.empty()) continue;
          // Not KAVEL's: the program is that Linux tool itself (lha a
          // link to jlha), run with DOS command lines and without the
          // stand-in's answers to its questions.
          itself = !standin && (fs::path(native).filename() == name ||
                                RealPath(native) == RealPath(FindTool(name, "")));
          if (itself)
            Problem({native}, label + ": this is the Linux " + name + " itself, not KAVEL's stand-in: put the " +
                                  "directory of KAVEL's stand-ins before " + dir + " on PATH");
          path = FindTool(name, dir);
        }
        // Programs with fewer than two tools have null slots here, and PKZIP has none at all, so
        // it ends as a plain ok.
        if (!tool.names[0] || itself) continue;
        const std::string name = tool.names[0];
        if (path.empty())
          missing += (missing.empty() ? "" : ", ") + name + (name == tool.package ? "" : " (Debian: " + std::string(tool.package) + ")");
        else
          tools += (tools.empty() ? "" : ", ") + path;
      }
      // Already reported inside the loop, and the tool lists are incomplete then.
      if (itself) continue;
      // The package is named only when it differs from the tool: a missing unzip reads "unzip", a
      // missing sz reads "sz (Debian: lrzsz)".
      if (!missing.empty())
        Problem({native}, label + ": the Linux tool it runs is not along PATH (" + EnvText("PATH") + "): install " +
                              missing);
      else
        Ok({native}, label + (tools.empty() ? ""
                              : tools.find(", ") == std::string::npos ? ", with the Linux tool " + tools
                                                                       : ", with the Linux tools " + tools));
    }
    // Tests what the door would really run. With COMSPEC unset that is its own command, which
    // CheckEnvironment does not look at.
    const std::string shell = CommandInterpreter(*ctx_);
    if (shell.empty() || (!dos::FileExists(shell) && dos::SearchPath(shell, "").empty()))
      Problem({}, "command interpreter " + (shell.empty() ? std::string("none") : Described(shell)) + ": " +
                      std::strerror(ENOENT) + " (copies and GT_PIGGY.BAT need it)");
    else
      Ok({}, "command interpreter " + shell);
  }

  void CheckLine() {
    const int port = ctx_->session.Host.ComPort;
    const std::string variable = "DOS_COM" + std::to_string(port);
    const std::string what = "COM" + std::to_string(port) + " (CM in GT.CNF)";
    const std::string line = PortLineName(port);
    const LineSpec form = ParseLineName(line);
    if (form.Kind == LineKind::None) {
      Problem({}, what + ": " + variable + "=" + line + " names no line: write a tty's path, fd:N, fd:R,W or " +
                      "stdio, with telnet: before fd:N, fd:R,W or stdio for a bare telnet connection");
      return;
    }
    // Descriptors and stdio exist only once the host has started the door, so nothing about them
    // can be tested now.
    if (form.Kind != LineKind::Device) {
      Note({}, what + ": " + variable + "=" + line + ": handed to the door at the call");
      return;
    }
    struct stat st;
    if (stat(line.c_str(), &st) != 0) {
      // Copied before further calls are made, since they may change errno. A missing default
      // device is a note, as local use may never need it; one named by the variable is a problem.
      const std::string reason = std::strerror(errno);
      if (PortLineIsDefault(port))
        Note({}, what + ": " + line + ": " + reason + " (" + variable +
                     " is not set; host-started calls need the caller's line there)");
      else
        Problem({}, what + ": " + variable + "=" + line + ": " + reason);
    } else if (!S_ISCHR(st.st_mode)) {
      Problem({line}, what + ": not a terminal device");
    } else if (access(line.c_str(), R_OK | W_OK) != 0) {
      // Saved first, because the group lookups in ModeAndOwner and DeviceAccessFix may overwrite
      // errno.
      const std::string reason = std::strerror(errno);
      Problem({line}, what + ": " + reason + " (" + ModeAndOwner(st) + "): the door cannot open the " +
                          "caller's line; " + DeviceAccessFix(st) +
                          (PortLineIsDefault(port) ? ", or set " + variable + " to the line the host hands the door"
                                                   : ""));
    } else {
      Ok({line}, what);
    }
  }

  // kvcall.conf, when there is one: its lines, the nodes it names, the
  // callers' passwords and the listener that starts it.
  void CheckFrontEnd() {
    const std::string path = FrontSettingsPath("");
    // Inside this method the name fs means these settings and hides the filesystem alias.
    FrontSettings fs;
    std::vector<SettingsProblem> problems;
    if (!ReadFrontSettings(path, fs, problems)) {
      // A path set through the variable is a wish for the front end, so failing to read it is a
      // problem. Without the variable the front end is taken as not in use.
      if (std::getenv(FrontSettingsVariable)) Problem({path}, "kvcall.conf: " + std::string(std::strerror(errno)));
      else Note({path}, "kvcall.conf: none (the logon front end is not set up)");
      return;
    }
    for (const SettingsProblem& p : problems) Problem({path, static_cast<size_t>(p.Line)}, p.Text);
    std::map<int, std::string> numbers;
    for (const std::string& dir : fs.Nodes) {
      // A fresh Context for each node keeps its GT.CNF from overwriting the values the other steps
      // have in ctx_.
      Context node;
      node.session.HostDir = dir;
      const HostConfigRead read = LoadHostConfig(node);
      if (read.OpenError.Failed() || !read.Fault.empty()) {
        Problem({path}, "NODE " + dir + ": " +
                            (read.OpenError.Failed() ? "GT.CNF " + dos::ErrorFacts(read.Path, read.OpenError, read.Errno)
                                                 : "GT.CNF line " + std::to_string(read.FaultLine) + ": " + read.Fault));
        continue;
      }
      const int n = node.session.Host.NodeNumber;
      if (numbers.count(n))
        Problem({path}, "NODE " + dir + " is node " + std::to_string(n) + " as " + numbers[n] +
                            " is: give each node its own LN in its GT.CNF");
      else
        Ok({path}, "NODE " + dir + ": node " + std::to_string(n));
      // emplace keeps the first directory for a number, so if three nodes share number 1, the
      // second and the third are both reported against the first.
      numbers.emplace(n, dir);
    }
    if (access(fs.Door.c_str(), X_OK) != 0)
      Problem({path}, "DOOR " + fs.Door + ": " + std::strerror(errno));
    CheckPasswordFile();
    CheckListener();
  }

  void CheckPasswordFile() {
    const std::string dosPath = ctx_->session.Host.DataDir + "\\" + PasswordFileName;
    const std::string native = dos::NativeSpelling(dosPath);
    struct stat st;
    // A stat failure of whatever kind is taken as "none yet".
    if (native.empty() || stat(native.c_str(), &st) != 0) {
      Note(File(dosPath), std::string(PasswordFileName) + ": none yet (kvuser --password NAME sets a caller's)");
      return;
    }
    // Ownership comes first and the mode is looked at only when it is right, so a file with both
    // faults shows the second on the next run.
    if (st.st_uid != geteuid())
      Problem({native}, std::string(PasswordFileName) + ": owned by uid " + std::to_string(st.st_uid) +
                            ", not the door's user (" + std::to_string(geteuid()) + "): chown it");
    else if ((st.st_mode & 077) != 0)
      Problem({native}, std::string(PasswordFileName) + ": others may read it (" + ModeAndOwner(st) +
                            "): chmod 600 " + native);
    else
      Ok({native}, PasswordFileName);
  }

  // Looks for a readable unit file and stops at the first; whether the unit is enabled or running
  // is not asked.
  void CheckListener() {
    for (const char* dir : {"/etc/systemd/system", "/lib/systemd/system", "/usr/lib/systemd/system"}) {
      const std::string unit = std::string(dir) + "/kavel-telnet.socket";
      if (access(unit.c_str(), R_OK) == 0) {
        Ok({unit}, "listener kavel-telnet.socket");
        return;
      }
    }
    Note({}, "no kavel-telnet.socket unit: inetd or sshd must start kvcall (kvcall(8))");
  }

  std::vector<std::string> args_;
  std::unique_ptr<Context> ctx_;
  SetupReport report_;
  // A letter and a colon such as "D:", or empty when no drive was given.
  std::string workDrive_;
  // CheckLog points here while Run is active.
  std::vector<std::string> logged_;
  std::string caller_;  // of the drop file, upper case
  std::map<std::string, size_t> hostLines_;  // GT.CNF: the line of each key
};

// Gives "path:12: ", "path: " without a line, or the caller's own text when no file is named.
std::string Located(const SetupFinding& f, const char* unplaced) {
  if (f.Where.empty()) return unplaced;
  return f.Where + (f.Line ? ":" + std::to_string(f.Line) : "") + ": ";
}

}  // namespace

// The comparison adds 1 or 0 for each finding.
size_t SetupReport::Problems() const {
  size_t n = 0;
  for (const SetupFinding& f : Findings) n += f.Kind == SetupFinding::Problem;
  return n;
}

SetupReport CheckSetup(const std::vector<std::string>& args) { return Checker(args).Run(); }

// Problems go to Err whether or not verbose is set; notes and passed checks go to Out only when it
// is.
SetupReportOutput FormatSetupReport(const SetupReport& report, bool verbose) {
  SetupReportOutput out;
  size_t notes = 0;
  for (const SetupFinding& f : report.Findings) {
    notes += f.Kind == SetupFinding::Note;
    if (f.Kind == SetupFinding::Problem)
      out.Err += Located(f, "kavel: ") + f.Text + "\n";
    else if (verbose)
      out.Out += (f.Kind == SetupFinding::Note ? "note    " : "ok      ") + Located(f, "") + f.Text + "\n";
  }
  const size_t problems = report.Problems();
  // "Checks" counts the findings, problems and notes included.
  const std::string counts = std::to_string(report.Findings.size()) + " checks, " + std::to_string(notes) +
                             " note" + (notes == 1 ? "" : "s");
  // The closing line follows the result, so Err is empty exactly when there is no problem.
  // RunSetupCheck relies on this for its exit code.
  if (problems == 0)
    out.Out += "kavel --check: the setup is ok (" + counts + ")\n";
  else
    out.Err += "kavel --check: " + std::to_string(problems) + " problem" + (problems == 1 ? "" : "s") + " (" +
               counts + ")\n";
  return out;
}

int RunSetupCheck(const std::vector<std::string>& args) {
  bool verbose = false;
  std::vector<std::string> rest;
  for (const std::string& a : args) {
    if (a == "--verbose" || a == "-v") verbose = true;
    else rest.push_back(a);
  }
  // At most one argument may remain, and its second character must be a colon: "D:" passes, "D"
  // does not. An unknown option lands here too and gets the usage text with exit code 2.
  if (rest.size() > 1 || (rest.size() == 1 && (rest[0].size() < 2 || rest[0][1] != ':'))) {
    std::fputs("Usage: kavel --check [--verbose] [DRIVE:]\n", stderr);
    return 2;
  }
  const SetupReportOutput text = FormatSetupReport(CheckSetup(rest), verbose);
  std::fwrite(text.Out.data(), 1, text.Out.size(), stdout);
  // Flushed before the error text is written, so the two keep their order when both streams go to
  // the same place.
  std::fflush(stdout);
  std::fwrite(text.Err.data(), 1, text.Err.size(), stderr);
  return text.Err.empty() ? 0 : 1;
}

}  // namespace kavel
