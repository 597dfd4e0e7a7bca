// PKUNZIP stand-in: "pkunzip -o NAME" extracts every member of the ZIP
// archive NAME into the current directory, overwriting and without the
// stored directories, through Info-ZIP unzip.
#include <string>

#include "standins/common.h"
#include "standins/extract_main.h"

using namespace kavel::standin;

int main(int argc, char** argv) {
  std::string archive;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg[0] == '-') continue;  // -o: extraction always overwrites
    if (!archive.empty()) {
      Complain("pkunzip", "only the archive name is accepted, not file specifications");
      return 16;
    }
    archive = arg;
  }
  if (archive.empty()) {
    Complain("pkunzip", "no archive name");
    return 16;
  }
  return ExtractArchive("pkunzip", ArchiveKind::Zip, archive, FindTool("unzip"),
                        {"-o", "-j", "-qq"});
}
