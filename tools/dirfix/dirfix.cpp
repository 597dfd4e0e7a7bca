/*
 * Copies the host's GTMDIR.BBS into its MM directory, with the path in each directory line put
 * into the form the copy needs and remark lines left out. RunDirfix finds the host directory
 * through GTPATH, opens both files and passes the input line by line to CleanDirectoryLine, which
 * drops a line, keeps it or has RewriteBoardLine change it. The source file is only read. Failures
 * are written to the given stream and returned as an exit code.
 */
#include "tools/dirfix/dirfix.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "platform/dos.h"

namespace kavel {

namespace {

// Changes only the ASCII letters, so high characters of a DOS code page pass through whatever the
// locale.
std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

// Puts the path into capitals and cuts it at a comma: "*B c:\gt\a.lst,5 Files" becomes "*B
// C:\GT\A.LST Files". The marks before the path and the description after it stay as they are.
std::string RewriteBoardLine(std::string_view line) {
  size_t pos = 0;
  while (pos < line.size() && (line[pos] == '*' || line[pos] == '=')) ++pos;
  // This can step past the end of an empty line or one made of marks only; the length check below
  // catches both.
  ++pos;  // the board's class character
  while (pos < line.size() && std::string_view(" ^~<$#").find(line[pos]) != std::string_view::npos) ++pos;
  if (pos >= line.size()) return std::string(line);
  const size_t space = line.find(' ', pos);
  // Without a description after the path there is nothing to rewrite.
  if (space == std::string_view::npos) return std::string(line);
  std::string path = Upper(line.substr(pos, space - pos));
  if (size_t comma = path.find(','); comma != std::string::npos) path.resize(comma);
  return std::string(line.substr(0, pos)) + path + " " + std::string(line.substr(space + 1));
}

}  // namespace

// Returns false for a remark, which is to be left out, and then does not touch out. Lines starting
// with a blank or a dot are copied as they stand.
bool CleanDirectoryLine(std::string_view line, std::string& out) {
  if (!line.empty() && line[0] == ';') return false;
  if (!line.empty() && (line[0] == ' ' || line[0] == '.')) out = std::string(line);
  else out = RewriteBoardLine(line);
  return true;
}

namespace {

// The Linux path and the system's reason, under the DOS name.
std::string Facts(const std::string& path, dos::Result code) {
  // Taken first, before another call can change errno.
  const int err = errno;
  return "  " + dos::ErrorFacts(path, code.Ok() ? dos::Result{dos::GeneralFailure} : code, err);
}

}  // namespace

int RunDirfix(std::ostream& out) {
  out << "DIRFIX " << DirfixVersion << " - GTMDIR.BBS fixer for KAVEL\n\n";
  const char* gtpath = std::getenv("GTPATH");
  if (!gtpath) {
    out << "GTPATH not set\n";
    return 1;
  }
  std::string host = Upper(gtpath);
  // The paths below add their own backslash, so one at the end of GTPATH would be doubled.
  if (!host.empty() && host.back() == '\\') host.pop_back();
  const std::string inPath = host + "\\GTMDIR.BBS";
  const std::string outPath = host + "\\MM\\GTMDIR.BBS";

  std::string native;
  std::ifstream in;
  dos::Result code = dos::ToNative(inPath, native);
  if (code.Ok()) {
    in.open(native, std::ios::binary);
    if (!in.is_open()) code = dos::ErrorFromErrno(errno);
  }
  if (!in.is_open()) {
    out << "Error opening " << inPath << "\n" << Facts(inPath, code) << "\n";
    return 2;
  }
  std::ofstream copy;
  code = dos::ToNative(outPath, native);
  // A directory of that name can't be opened for writing, so it is reported as access denied
  // without trying.
  if (code.Ok() && dos::DirectoryExists(outPath)) code = dos::AccessDenied;
  if (code.Ok()) {
    copy.open(native, std::ios::binary | std::ios::trunc);
    if (!copy.is_open()) code = dos::ErrorFromErrno(errno);
  }
  if (!copy.is_open()) {
    out << "Error creating " << outPath << "\n" << Facts(outPath, code) << "\n";
    return 3;
  }

  std::string line, cleaned;
  bool ended = false;
  while (!ended && std::getline(in, line)) {
    // A Ctrl-Z ends a DOS text file.
    if (size_t eof = line.find('\x1A'); eof != std::string::npos) {
      line.resize(eof);
      ended = true;
      // A Ctrl-Z alone on its line must not add an empty line to the copy; text before one is
      // still written.
      if (line.empty()) break;
    }
    // The file is open in binary mode, so getline leaves the carriage return in place. It is taken
    // off here and written back with every line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (CleanDirectoryLine(line, cleaned)) copy << cleaned << "\r\n";
  }
  copy.close();
  // Checked after closing, because buffered data may fail to reach the disk only then.
  if (!copy) {
    out << "Error creating " << outPath << "\n" << Facts(outPath, dos::ErrorFromErrno(errno)) << "\n";
    return 3;
  }
  out << inPath << " -> " << outPath << "\n";
  return 0;
}

}  // namespace kavel
