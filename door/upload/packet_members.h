// The files an expanded reply packet left in the work directory, named by
// the packet itself: a name is taken only as a bare file name (no drive,
// no directory, no "."/".." tricks), found in any case, and read only when
// it is a plain file there (a link the archive planted is refused) and no
// larger than the reader's limit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kavel {

struct Context;

enum class MemberProblem : uint8_t {
  None,
  BadName,     // empty, with a path, or not a file name
  Missing,     // not in the work directory
  NotAFile,    // a directory, a link or a device
  TooLarge,    // above the limit
  Unreadable,  // an I/O error
};

struct PacketMember {
  MemberProblem Problem = MemberProblem::None;
  std::string Bytes;
};

PacketMember ReadPacketMember(Context& ctx, std::string_view name, uint64_t limit);

// What is wrong with a member, as the caller is told: "is not in the
// packet" and the like.
std::string MemberProblemText(MemberProblem problem);

// The names on disk of the work directory's files that match a DOS
// wildcard ("*.UPL"), any case, in name order.
std::vector<std::string> FindPacketMembers(Context& ctx, std::string_view pattern);
// Deletes them: what an earlier upload of the call left must not be read
// as part of the next one.
void DeletePacketMembers(Context& ctx, std::string_view pattern);

}  // namespace kavel
