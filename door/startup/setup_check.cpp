#include "door/startup/setup_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <utility>

#include "door/core/context.h"
#include "door/core/fatal_error.h"
#include "door/data/conference_table.h"
#include "door/data/file_paths.h"
#include "door/data/host_users.h"
#include "door/data/message_directory.h"
#include "door/data/passwords.h"
#include "door/external/transfer_programs.h"
#include "door/line/serial_port.h"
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

extern char** environ;

namespace kavel {

namespace {

void Silent(Context&, std::string_view) {}

// The lines the door's lower layers log while the check runs them (an
// "Invalid directory" of the message directory): the log goes through a
// plain function, so they are collected here, for this thread's check.
thread_local std::vector<std::string>* CheckLog = nullptr;

void CollectLog(Context&, std::string_view line) {
  if (CheckLog) CheckLog->emplace_back(line);
}

// A DOS path with the Linux path it stands for, or the missing mapping.
std::string Located(std::string_view path) {
  std::string note = dos::UnmappedDriveNote(path);
  return std::string(path) + " (" + (note.empty() ? dos::NativeSpelling(path) : note) + ")";
}

// The system's reason a DOS path is not what it should be; empty when it is.
std::string MissingReason(std::string_view path, bool directory) {
  if (directory ? dos::DirectoryExists(path) : dos::FileExists(path)) return {};
  std::string note = dos::UnmappedDriveNote(path);
  if (!note.empty()) return note;
  if (directory ? dos::FileExists(path) : dos::DirectoryExists(path))
    return directory ? "not a directory" : "a directory, not a file";
  return std::strerror(ENOENT);
}

bool Writable(std::string_view path) {
  std::string native;
  return dos::ToNative(path, native) == dos::Ok && access(native.c_str(), W_OK | X_OK) == 0;
}

uint64_t SizeOf(std::string_view path) {
  std::string native;
  struct stat st;
  if (dos::ToNative(path, native) != dos::Ok || stat(native.c_str(), &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

// A Linux tool along the native PATH, past the directory of the stand-ins
// (whose names, arj and lha, are those of the tools).
std::string FindTool(std::string_view name, const std::string& standinDir) {
  const char* path = std::getenv("PATH");
  std::string list = path ? path : "";
  char* own = standinDir.empty() ? nullptr : realpath(standinDir.c_str(), nullptr);
  std::string found;
  for (size_t start = 0; start <= list.size() && found.empty();) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    std::string dir = list.substr(start, end - start);
    start = end + 1;
    if (dir.empty()) continue;
    char* real = realpath(dir.c_str(), nullptr);
    bool standins = own && real && std::strcmp(own, real) == 0;
    std::free(real);
    std::string candidate = dir + "/" + std::string(name);
    if (!standins && access(candidate.c_str(), X_OK) == 0) found = candidate;
  }
  std::free(own);
  return found;
}

class Checker {
 public:
  explicit Checker(std::vector<std::string> args) : args_(std::move(args)), ctx_(std::make_unique<Context>()) {
    DoorOutput& out = ctx_->output;
    out.Send = Silent;
    out.Log = CollectLog;
    ctx_->terminal.Display = LocalDisplay::None;
    ctx_->session.Opt.LogEnabled = false;  // a check writes no log line
  }

  SetupReport Run() {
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
      }
    }
    return std::move(report_);
  }

 private:
  void Add(SetupFinding::Level level, std::string text) { report_.Findings.push_back({level, std::move(text)}); }
  void Ok(std::string text) { Add(SetupFinding::Ok, std::move(text)); }
  void Note(std::string text) { Add(SetupFinding::Note, std::move(text)); }
  void Problem(std::string text) { Add(SetupFinding::Problem, std::move(text)); }

  // A step of the door's own start-up; its fatal error is a problem, and
  // the check goes on with the next step.
  template <typename Step>
  bool Door(const std::string& what, Step&& step) {
    try {
      step();
      return true;
    } catch (const FatalErrorRaised& stop) {
      std::string facts = stop.Facts.LogDetail.empty() ? stop.Facts.Note : stop.Facts.LogDetail;
      Problem(what + ": " + stop.Message + (facts.empty() ? "" : " (" + facts + ")"));
    } catch (const DoorExit&) {
      Problem(what + ": the door would end here");
    }
    return false;
  }

  // A directory the board names: there, and (when the door writes in it)
  // writable.
  bool CheckDirectory(const std::string& what, const std::string& dir, bool written) {
    if (std::string reason = MissingReason(dir, true); !reason.empty()) {
      Problem(what + ": " + Located(dir) + ": " + reason);
      return false;
    }
    if (written && !Writable(dir)) {
      Problem(what + ": " + Located(dir) + ": " + std::strerror(EACCES) + " (the door writes there)");
      return false;
    }
    Ok(what + ": " + Located(dir));
    return true;
  }

  bool CheckEnvironment() {
    Session& s = ctx_->session;
    const char* path = std::getenv("PATH");
    const char* host = std::getenv("GTPATH");
    if (!path || !*path) Problem("environment: PATH is not set: the door ends at once with exit code 1");
    if (!host || !*host) {
      Problem("environment: GTPATH is not set: set it to the host's directory in DOS form, e.g. C:\\GT");
      return false;
    }
    if (!path || !*path) return false;
    ReadEnvironment(*ctx_);
    Ok("environment: PATH and GTPATH=" + s.HostDir + " are set");
    if (!s.ShellPath.empty() && dos::SearchPath(s.ShellPath, "").empty() && !dos::FileExists(s.ShellPath))
      Problem("environment: COMSPEC=" + Located(s.ShellPath) + ": " + std::strerror(ENOENT) +
              " (unset, the door uses its own command)");
    return CheckDirectory("GTPATH", s.HostDir, false);
  }

  void CheckDrives() {
    for (char** e = environ; *e; ++e) {
      std::string entry = *e;
      if (!entry.starts_with("DOS_DRIVE_") || entry.size() < 12 || entry[11] != '=') continue;
      const std::string letter = entry.substr(10, 1);
      const std::string value = entry.substr(12);
      struct stat st;
      if (value.empty() || value[0] != '/')
        Problem("drive " + letter + ": DOS_DRIVE_" + letter + "=" + value + ": not an absolute path");
      else if (stat(value.c_str(), &st) != 0)
        Problem("drive " + letter + ": DOS_DRIVE_" + letter + "=" + value + ": " + std::strerror(errno));
      else if (!S_ISDIR(st.st_mode))
        Problem("drive " + letter + ": DOS_DRIVE_" + letter + "=" + value + ": not a directory");
      else
        Ok("drive " + letter + ": is " + value);
    }
    if (args_.empty()) {
      Note("work drive: none given (kavel --check D: checks the one the host passes)");
      return;
    }
    workDrive_ = UpperText(args_[0].substr(0, 2));
    CheckDirectory("work drive", workDrive_ + "\\", true);
  }

  bool CheckHostConfig() {
    Session& s = ctx_->session;
    const std::string path = s.HostDir + "\\GT.CNF";
    if (std::string reason = MissingReason(path, false); !reason.empty()) {
      Problem("GT.CNF: " + Located(path) + ": " + reason + " (the door ends with exit code 3)");
      return false;
    }
    if (!Door("GT.CNF " + Located(path), [&] { ReadHostConfig(*ctx_); })) return false;
    const HostConfig& h = s.Host;
    Ok("GT.CNF: " + Located(path) + ": node " + std::to_string(h.NodeNumber) + ", COM" +
       std::to_string(h.ComPort));
    const std::pair<const char*, const std::string*> dirs[] = {
        {"LR data directory", &h.DataDir}, {"LO log directory", &h.LogDir},   {"BB text directory", &h.TextDir},
        {"DD bulletin directory", &h.BulletinDir}, {"TP download directory", &s.DownloadDir},
        {"UP upload directory", &s.UploadDir},
    };
    for (const auto& [what, dir] : dirs)
      if (!dir->empty()) CheckDirectory(std::string("GT.CNF ") + what, *dir, false);
    if (h.SysopBase.empty()) Problem("GT.CNF: " + Located(path) + ": no SM line (the sysop's conference)");
    return true;
  }

  void CheckDropFile() {
    Session& s = ctx_->session;
    const std::string path = s.HostDir + "\\GTUSER.BBS";
    if (!dos::FileExists(path)) {
      Note("drop file: " + Located(path) + ": none now (the host writes it for each call)");
      return;
    }
    std::string native;
    std::string first;
    std::ifstream in;
    if (dos::ToNative(path, native) == dos::Ok) in.open(native, std::ios::binary);
    if (!in || !std::getline(in, first) || first.empty()) {
      Problem("drop file: " + Located(path) + ": " + (in ? "empty" : std::strerror(errno)) +
              " (a call ends with exit code 3)");
      return;
    }
    const LaunchCaller caller = ReadDropFile(*ctx_);
    caller_ = UpperText(caller.Name);
    s.CallerKey = caller_;  // as start-up has it, for the per-user lines of KAVEL.CNF
    const std::string connection = caller.Local ? "LOCAL" : std::to_string(caller.ConnectSpeed);
    Ok("drop file: " + Located(path) + ": caller " + caller.Name + ", " + connection);
  }

  void CheckDoorConfigFile() {
    DoorConfigCheck check;
    if (!Door("KAVEL.CNF", [&] { check = CheckDoorConfig(*ctx_); })) return;
    if (check.Path.empty()) {
      Note("KAVEL.CNF: none in " + Located(ctx_->session.HostDir) + " or the data directory: the defaults");
      return;
    }
    if (!check.ReadError.empty()) {
      Problem("KAVEL.CNF: " + check.ReadError + ": the defaults are used");
      return;
    }
    for (const ConfigLineFinding& f : check.Findings)
      Problem("KAVEL.CNF line " + std::to_string(f.Line) + ": " + Located(check.Path) + ": " + f.Text);
    if (check.Findings.empty()) Ok("KAVEL.CNF: " + Located(check.Path) + ": every line is used");
    const DoorConfig& config = ctx_->config;
    if (!config.DoorBulletinDir.empty()) CheckDirectory("KAVEL.CNF BU bulletin directory", config.DoorBulletinDir, false);
    const std::pair<const char*, const std::string*> files[] = {
        {"WE welcome file", &config.WelcomeFile}, {"NE news file", &config.NewsFile}, {"BY goodbye file", &config.GoodbyeFile}};
    for (const auto& [what, name] : files) {
      if (name->empty()) continue;
      if (FindHostFile(*ctx_, *name).empty() && FindHostFile(*ctx_, ChangeExtension(*name, ".BBS")).empty())
        Problem(std::string("KAVEL.CNF ") + what + ": " + Located(*name) + ": " + std::strerror(ENOENT) +
                " (looked for in the current directory, " + ctx_->session.HostDir + " and " +
                ctx_->session.Host.TextDir + ")");
    }
  }

  void CheckMessageDirectory() {
    Context& ctx = *ctx_;
    const std::string path = FindHostFile(ctx, "GTMDIR.BBS");
    if (path.empty()) {
      Note("GTMDIR.BBS: not in " + Located(ctx.session.HostDir) + " or " + Located(ctx.session.Host.TextDir) +
           ": conferences from KAVEL.CNF only");
    } else {
      // Every conference, whatever its class: the sysop's view.
      ctx.board.IsSysop = true;
      logged_.clear();
      if (Door("GTMDIR.BBS " + Located(path), [&] { LoadMessageDirectory(ctx); })) Ok("GTMDIR.BBS: " + Located(path));
      ctx.board.IsSysop = false;
      for (const std::string& line : logged_)
        if (line.starts_with("Invalid directory [")) {
          const std::string dir = line.substr(19, line.size() - 20);
          Problem("GTMDIR.BBS: " + Located(path) + ": conference directory " + Located(dir) + ": " +
                  MissingReason(dir, true) + " (the door leaves the conference out)");
        }
    }
    DropUnnamed(ctx);
    size_t good = 0;
    for (const Conference& conf : ctx.conferences.Entries) {
      const std::string what = "conference " + std::to_string(conf.Number) + " " + TrimRight(conf.Name);
      if (std::string reason = MissingReason(conf.Directory, true); !reason.empty())
        Problem(what + ": " + Located(conf.Directory) + ": " + reason);
      else if (!Writable(conf.Directory))
        Problem(what + ": " + Located(conf.Directory) + ": " + std::strerror(EACCES) + " (replies are posted there)");
      else
        ++good;
    }
    Ok(std::to_string(good) + " of " + std::to_string(ctx.conferences.Entries.size()) +
       " conferences have a writable directory");
    const std::string& sysop = ctx.session.Host.SysopBase;
    if (!sysop.empty() && !FindConferenceByPath(ctx, sysop))
      Problem("conferences: Sysop message base [" + sysop + "] not specified as a conference (SM in GT.CNF)");
  }

  void CheckPasswords() {
    const std::string path = FindHostFile(*ctx_, "GTPASSWD.BBS");
    if (path.empty()) {
      Problem("GTPASSWD.BBS: not in " + Located(ctx_->session.HostDir) + " or " +
              Located(ctx_->session.Host.TextDir) + ": Cannot find file [GTPASSWD.BBS]");
      return;
    }
    if (Door("GTPASSWD.BBS " + Located(path), [&] { ReadPasswords(*ctx_); })) Ok("GTPASSWD.BBS: " + Located(path));
  }

  void CheckRecordFile(const std::string& name, uint16_t recordSize) {
    const std::string path = ctx_->session.Host.DataDir + "\\" + name;
    if (std::string reason = MissingReason(path, false); !reason.empty()) {
      Problem(name + ": " + Located(path) + ": " + reason);
      return;
    }
    const uint64_t size = SizeOf(path);
    if (size % recordSize != 0)
      Problem(name + ": " + Located(path) + ": " + std::to_string(size) + " bytes, not whole records of " +
              std::to_string(recordSize));
    else
      Ok(name + ": " + Located(path) + ": " + std::to_string(size / recordSize) + " records");
  }

  void CheckUserFiles() {
    CheckRecordFile("USER.CTL", HostUserSize);
    CheckRecordFile("USER.IDX", IndexSlotSize);
    if (caller_.empty()) return;
    bool found = false;
    if (Door("the drop file's caller", [&] { found = GetHostUser(*ctx_, caller_); }) && !found)
      Problem("USER.CTL: Cannot find user [" + ProperName(caller_) + "] hash code [" + HexWord(NameHash(caller_)) +
              "] (the drop file's caller)");
  }

  void CheckControlFile() {
    const std::string path = ctx_->session.Host.DataDir + "\\KAVEL.CTL";
    if (!dos::FileExists(path)) {
      Note("KAVEL.CTL: " + Located(path) + ": none yet (the first caller makes it)");
      return;
    }
    CheckRecordFile("KAVEL.CTL", ControlRecordSize);
    std::string native;
    std::ifstream in;
    if (dos::ToNative(path, native) == dos::Ok) in.open(native, std::ios::binary);
    uint8_t buf[ControlRecordSize] = {};
    if (!in.read(reinterpret_cast<char*>(buf), sizeof buf)) return;
    ControlRecord header;
    DecodeControlRecord(buf, header);
    if (header.UserName != RevisionText)
      Problem("KAVEL.CTL: " + Located(path) + ": KAVEL.CTL found [" + header.UserName.substr(0, 10) +
              "] expected [" + std::string(RevisionName) + "]: run kvconv");
  }

  void CheckWrittenDirectories() {
    const HostConfig& h = ctx_->session.Host;
    CheckDirectory("data directory (KAVEL.CTL, PID_FILE.BBS, JOINS)", h.DataDir, true);
    for (const char* sub : {"\\KAVELUSR", "\\JOINS"})
      if (dos::DirectoryExists(h.DataDir + sub)) CheckDirectory(std::string(sub + 1) + " directory", h.DataDir + sub, true);
    CheckDirectory("log directory", h.LogDir, true);
    if (workDrive_.empty()) return;
    const std::string workDir = workDrive_ + "\\KAVEL" + std::to_string(h.NodeNumber) + ".WRK";
    std::string holder;
    if (dos::RunLockHeld(ChangeExtension(workDir, ".LCK"), holder))
      Note("node " + std::to_string(h.NodeNumber) + ": " + Located(workDir) + ": in use [" + holder + "]");
  }

  void CheckPrograms() {
    Session& s = ctx_->session;
    struct Program {
      const char* label;
      const char* names[3];  // searched in this order, as start-up does
      const char* missing;   // the fatal error, or empty for a program the door can do without
      const char* tools[2];  // the Linux tools behind the stand-in
    } programs[] = {
        {"PKZIP", {"PKZIP.EXE"}, "PKZIP.EXE not found in DOS path", {}},  // packs by itself
        {"PKUNZIP", {"PKUNZIP.EXE"}, "PKUNZIP.EXE not found in DOS path", {"unzip"}},
        {"ARJ", {"ARJ.EXE"}, "", {"arj"}},
        {"LHA", {"LHARC.EXE", "LHA.EXE"}, "", {"lhasa"}},
        {"GSZ", {"GSZ.EXE", "DSZ.EXE", "DSZ.COM"}, "GSZ.EXE, DSZ.EXE or DSZ.COM not found in DOS path", {"sz", "rz"}},
    };
    dos::ProgramFinder search(s.DosPath);
    for (const Program& p : programs) {
      const std::string label = p.label;
      std::string found;
      for (const char* name : p.names)
        if (name && found.empty()) found = FindExternalProgram(s, search, name);
      if (found.empty()) {
        const std::string text = label + ": not in KAVEL's own directory nor along PATH (" + s.DosPath + ")";
        if (*p.missing) Problem(text + ": " + p.missing);
        else Note(text + ": that archiver is not offered");
        continue;
      }
      const std::string native = dos::NativeSpelling(found);
      Ok(label + ": " + native);
      const std::string dir = native.substr(0, native.find_last_of('/') + 1);
      for (const char* tool : p.tools) {
        if (!tool) continue;
        std::string path = FindTool(tool, dir);
        if (path.empty()) path = FindTool(std::string("l") + tool, dir);  // lsz, lrz
        if (path.empty())
          Problem(label + ": the Linux tool " + tool + " is not along PATH (" +
                  (std::getenv("PATH") ? std::getenv("PATH") : "") + ")");
        else
          Ok(label + ": the Linux tool " + path);
      }
    }
    const std::string shell = CommandInterpreter(*ctx_);
    if (shell.empty() || (!dos::FileExists(shell) && dos::SearchPath(shell, "").empty()))
      Problem("command interpreter: " + (shell.empty() ? std::string("none") : Located(shell)) + ": " +
              std::strerror(ENOENT) + " (copies and GT_PIGGY.BAT need it)");
    else
      Ok("command interpreter: " + shell);
  }

  void CheckLine() {
    const int port = ctx_->session.Host.ComPort;
    const std::string what = "COM" + std::to_string(port) + " (CM in GT.CNF)";
    const std::string line = PortLineName(port);
    if (line == "stdio" || line.starts_with("fd:")) {
      Note(what + ": DOS_COM" + std::to_string(port) + "=" + line + ": handed to the door at the call");
      return;
    }
    struct stat st;
    std::string reason = stat(line.c_str(), &st) != 0 ? std::strerror(errno)
                         : !S_ISCHR(st.st_mode)       ? "not a terminal device"
                                                      : "";
    if (reason.empty()) {
      Ok(what + ": " + line);
    } else if (PortLineIsDefault(port)) {
      Note(what + ": " + line + ": " + reason + " (DOS_COM" + std::to_string(port) +
           " is not set; host-started calls need the caller's line there)");
    } else {
      Problem(what + ": DOS_COM" + std::to_string(port) + "=" + line + ": " + reason);
    }
  }

  std::vector<std::string> args_;
  std::unique_ptr<Context> ctx_;
  SetupReport report_;
  std::string workDrive_;
  std::vector<std::string> logged_;
  std::string caller_;  // of the drop file, upper case
};

}  // namespace

size_t SetupReport::Problems() const {
  size_t n = 0;
  for (const SetupFinding& f : Findings) n += f.Kind == SetupFinding::Problem;
  return n;
}

SetupReport CheckSetup(const std::vector<std::string>& args) { return Checker(args).Run(); }

std::string SetupReportText(const SetupReport& report) {
  std::string out;
  size_t notes = 0;
  for (const SetupFinding& f : report.Findings) {
    const char* tag = f.Kind == SetupFinding::Problem ? "PROBLEM " : f.Kind == SetupFinding::Note ? "note    " : "ok      ";
    notes += f.Kind == SetupFinding::Note;
    out += tag + f.Text + "\n";
  }
  const size_t problems = report.Problems();
  const std::string counts = std::to_string(report.Findings.size()) + " checks, " + std::to_string(notes) +
                             " note" + (notes == 1 ? "" : "s");
  if (problems == 0)
    out += "kavel --check: the setup is ok (" + counts + ")\n";
  else
    out += "kavel --check: " + std::to_string(problems) + " problem" + (problems == 1 ? "" : "s") + " (" + counts +
           ")\n";
  return out;
}

int RunSetupCheck(const std::vector<std::string>& args) {
  if (args.size() > 1 || (args.size() == 1 && (args[0].size() < 2 || args[0][1] != ':'))) {
    std::fputs("Usage: kavel --check [DRIVE:]\n", stdout);
    return 2;
  }
  const SetupReport report = CheckSetup(args);
  const std::string text = SetupReportText(report);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return report.Problems() == 0 ? 0 : 1;
}

}  // namespace kavel
