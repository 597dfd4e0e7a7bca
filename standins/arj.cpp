// A thin ARJ ahead of Debian's arj on PATH. Debian's arj takes the DOS
// command lines as they are, but asks before it overwrites a file and reads
// the answer from standard input, which the door sets to /dev/null: every
// command gets "-y" (yes to every question). "e" extracts in the way the
// other stand-ins do, so that only regular files from harmless member names
// land in the directory.
#include <unistd.h>

#include <string>
#include <vector>

#include "standins/common.h"
#include "standins/extract_main.h"

using namespace kavel::standin;

int main(int argc, char** argv) {
  std::string arj = FindTool("arj");
  if (arj.empty() && access("/usr/bin/arj", X_OK) == 0) arj = "/usr/bin/arj";
  if (arj.empty()) {
    Complain("arj", "Debian's arj was not found on PATH");
    return 1;
  }
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 2 && (args[0] == "e" || args[0] == "E")) {
    std::string archive;
    for (size_t i = 1; i < args.size(); ++i)
      if (args[i][0] != '-') archive = args[i];
    return ExtractArchive("arj", ArchiveKind::Arj, archive, arj, {"e", "-y"});
  }
  std::vector<char*> exec = {arj.data()};
  for (char** a = argv + 1; *a; ++a) exec.push_back(*a);
  std::string yes = "-y";
  exec.push_back(yes.data());
  exec.push_back(nullptr);
  execv(arj.c_str(), exec.data());
  Complain("arj", "cannot start " + arj);
  return 1;
}
