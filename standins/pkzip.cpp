// PKZIP stand-in: "pkzip -ex -o NAME" packs every regular file of the
// current directory (NAME itself left out) into the ZIP archive NAME with
// maximum compression and DOS 8.3 names, through Info-ZIP zip.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "standins/common.h"

using namespace kavel::standin;

int main(int argc, char** argv) {
  std::string archive;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg[0] == '-') continue;  // -ex (maximum) and -o (archive time) are always applied
    if (!archive.empty()) {
      Complain("pkzip", "only the archive name is accepted, not file specifications");
      return 16;
    }
    archive = arg;
  }
  if (archive.empty()) {
    Complain("pkzip", "no archive name");
    return 16;
  }
  std::string target = Native(archive);
  if (target.empty()) {
    Complain("pkzip", "no such directory for " + archive);
    return 15;
  }
  std::string own = BaseName(target);

  std::vector<std::string> files;
  for (const std::string& name : RegularFiles("."))
    if (!SameName(name, own)) files.push_back("./" + name);
  if (files.empty()) {
    std::puts("Nothing to do!");
    return 12;
  }
  std::string zip = FindTool("zip");
  if (zip.empty()) {
    Complain("pkzip", "Info-ZIP zip not found on PATH");
    return 1;
  }

  // zip adds ".zip" to a name without an extension: work under a name that
  // has one and rename afterwards, so the archive is called exactly NAME.
  bool renamed = own.find('.') == std::string::npos;
  std::string work = target;
  if (renamed) {
    work = target + "." + std::to_string(getpid()) + ".zip";
    if (access(target.c_str(), F_OK) == 0 && std::rename(target.c_str(), work.c_str()) != 0) {
      Complain("pkzip", "cannot open " + archive);
      return 15;
    }
  }

  // -nw: a name holding "*" or "?" is a file, not a pattern.
  std::vector<std::string> args = {zip, "-9", "-o", "-j", "-D", "-k", "-q", "-nw", work};
  args.insert(args.end(), files.begin(), files.end());
  int code = Run(args);
  if (renamed && std::rename(work.c_str(), target.c_str()) != 0 && code == 0) code = 15;
  return code;
}
