/*
 * Judges a copy by its directory entry's size; the contents are not compared.
 */
#include "door/external/local_copy.h"

#include <vector>

#include "platform/dos.h"

namespace kavel {

bool CopiedWhole(std::string_view target, uint64_t size) {
  std::vector<dos::DirEntry> found;
  (void)dos::FindFiles(target, found);  // none found: not copied
  // front() needs an element, so emptiness is tested first.
  return !found.empty() && found.front().Size == size;
}

}  // namespace kavel
