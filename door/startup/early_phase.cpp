/*
 * Gathers what the door must know before a session starts and returns it as a Launch. The
 * environment supplies the directories in the session, the command line yields the launch, and
 * GT.CNF then supplies the node and port that complete it. Each step builds on session fields set
 * by the one before.
 */
#include "door/startup/early_phase.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "door/core/context.h"
#include "door/records/text_helpers.h"
#include "door/startup/command_line.h"
#include "door/startup/host_config_file.h"
#include "door/startup/usage_error.h"
#include "platform/dos.h"

namespace kavel {

namespace {

// An unset variable and an empty one both come back empty, so callers need a single test.
std::string EnvironmentText(const char* name) {
  const char* v = std::getenv(name);
  return v ? UpperText(v) : std::string();
}

// The native path of the running program; empty when /proc cannot tell.
std::string ProgramFile() {
  // readlink writes no terminator; its return value is the length to keep.
  std::string buf(4096, '\0');
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  buf.resize(static_cast<size_t>(n));
  return buf;
}

// An installed door lies in PREFIX/bin and keeps its own files in
// PREFIX/lib/kavel (the install rules use the same name).
constexpr std::string_view PrivateDirBesideBin = "lib/kavel/";

// For "/usr/local/bin/" the search starts before the trailing slash and finds the one ahead of
// "bin", giving "/usr/local/lib/kavel/". The result is empty unless that directory exists.
std::string PrivateDirOf(const std::string& doorDir) {
  if (doorDir.size() < 2) return {};
  size_t parent = doorDir.rfind('/', doorDir.size() - 2);
  if (parent == std::string::npos) return {};
  std::string dir = doorDir.substr(0, parent + 1) + std::string(PrivateDirBesideBin);
  struct stat st;
  return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? dir : std::string();
}

}  // namespace

void ReadEnvironment(Context& ctx) {
  Session& s = ctx.session;
  s.ShareLoaded = true;  // the platform always has byte-range locks

  // Locals take the answer, so the session keeps its own country settings when CountryInfo returns
  // false.
  int order = 1;
  char dateSep = '-', timeSep = ':';
  if (dos::CountryInfo(order, dateSep, timeSep)) {
    s.Country.DateOrder = order;
    s.Country.DateSep = dateSep;
    s.Country.TimeSep = timeSep;
  }

  s.DosPath = EnvironmentText("PATH");
  if (s.DosPath.empty()) UsageError(ctx, UsageMissingVariable, "PATH");
  s.HostDir = EnvironmentText("GTPATH");
  if (s.HostDir.empty()) UsageError(ctx, UsageMissingVariable, "GTPATH");
  s.ShellPath = EnvironmentText("COMSPEC");
  s.StartDir = dos::GetCurrentDir();

  s.ProgramPath = ProgramFile();
  size_t slash = s.ProgramPath.rfind('/');
  // The trailing slash stays, as PrivateDirOf expects.
  s.DoorDir = slash == std::string::npos ? std::string() : s.ProgramPath.substr(0, slash + 1);
  s.PrivateDir = PrivateDirOf(s.DoorDir);

  // A starting value that an LO line in GT.CNF replaces later.
  s.Host.LogDir = s.HostDir;
}

Launch RunEarlyPhase(Context& ctx, const std::vector<std::string>& args) {
  ReadEnvironment(ctx);
  Launch launch = ReadCommandLine(ctx, args);
  // Needs HostDir from ReadEnvironment, and must precede the two lines below, which copy the node
  // and port it reads.
  ReadHostConfig(ctx);
  launch.Node = ctx.session.Host.NodeNumber;
  launch.Line = DescribePortLine(ctx.session.Host.ComPort);
  return launch;
}

Launch RunEarlyPhase(Context& ctx, int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return RunEarlyPhase(ctx, args);
}

}  // namespace kavel
