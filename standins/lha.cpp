// LHA stand-in: "lha e NAME" extracts through lhasa; "lha a -u -m NAME"
// packs every regular file of the current directory (NAME left out) with an
// LZH packer (jlha, else another lha found on PATH).
#include <sys/stat.h>

#include <string>
#include <vector>

#include "standins/common.h"
#include "standins/extract_main.h"

using namespace kavel::standin;

namespace {

int Pack(const std::string& archive) {
  std::string target = Native(archive);
  if (target.empty()) {
    Complain("lha", "no such directory for " + archive);
    return 1;
  }
  std::string own = BaseName(target);
  std::vector<std::string> files;
  for (const std::string& name : RegularFiles("."))
    if (!SameName(name, own)) files.push_back(name);
  if (files.empty()) {
    Complain("lha", "no files to add");
    return 1;
  }
  std::string packer = FindTool("jlha");
  if (packer.empty()) packer = FindTool("lha");
  if (packer.empty()) {
    Complain("lha", "no LZH packer installed (Debian: jlha-utils); LZH packets cannot be made");
    return 2;
  }
  std::vector<std::string> args = {packer, "a", target};
  args.insert(args.end(), files.begin(), files.end());
  int code = Run(args);
  if (code != 0) return code;
  // jlha ends with 0 even when it failed: trust only the archive itself.
  std::vector<std::string> members;
  if (!LzhMemberNames(target, members)) {
    Complain("lha", "the packer did not write " + archive);
    return 2;
  }
  for (const std::string& file : files) {
    bool found = false;
    for (const std::string& m : members) found = found || SameName(BaseName(m), file);
    if (!found) {
      Complain("lha", file + " is missing from " + archive);
      return 2;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string command = args.empty() ? "" : args[0];
  std::string archive;
  for (size_t i = 1; i < args.size(); ++i)
    if (args[i][0] != '-') archive = args[i];  // -u (update) and -m (no messages) are implied
  if (archive.empty() || (command != "e" && command != "E" && command != "a" && command != "A")) {
    Complain("lha", "usage: lha e NAME | lha a -u -m NAME");
    return 1;
  }
  if (command == "a" || command == "A") return Pack(archive);
  // lhasa: e extract, f overwrite without asking, i ignore stored paths.
  return ExtractArchive("lha", ArchiveKind::Lzh, archive, FindTool("lhasa"), {"efi"});
}
