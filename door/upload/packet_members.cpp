/*
 * Turns a name or wildcard from an expanded packet into file bytes, a list of names, or deletions
 * in the work directory. A read passes its tests in a fixed order, the name alone, the native
 * path, the size, then the opened file, and the first test that fails decides the problem
 * reported. Deletion works from the same listing as the search, so both act on the same set of
 * names. Nothing is kept between calls.
 */
#include "door/upload/packet_members.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "door/core/context.h"
#include "door/data/file_access.h"
#include "door/data/file_paths.h"
#include "door/data/message_base.h"
#include "platform/dos.h"

namespace kavel {

namespace {

constexpr size_t LongestName = 12;  // 8.3

bool BareName(std::string_view name) {
  if (name.empty() || name.size() > LongestName || name == "." || name == "..") return false;
  for (char c : name) {
    const auto b = static_cast<uint8_t>(c);
    // Compared as an unsigned byte, so characters above 7Fh pass while blanks and control
    // characters do not.
    if (b <= ' ' || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
        c == '>' || c == '|')
      return false;
  }
  // Two dots in a row are refused anywhere, so "A..TXT" fails although it names no parent
  // directory.
  return name.find("..") == std::string_view::npos;
}

}  // namespace

PacketMember ReadPacketMember(Context& ctx, std::string_view name, uint64_t limit) {
  PacketMember member;
  if (!BareName(name)) {
    member.Problem = MemberProblem::BadName;
    return member;
  }
  const std::string path = PacketFilePath(ctx, name);
  std::string native;
  struct stat st;
  // lstat looks at a link itself, not at its target, so a link fails the regular-file test below.
  if (dos::ToNative(path, native).Failed() || lstat(native.c_str(), &st) != 0) {
    member.Problem = MemberProblem::Missing;
    return member;
  }
  if (!S_ISREG(st.st_mode)) {
    member.Problem = MemberProblem::NotAFile;
    return member;
  }
  if (static_cast<uint64_t>(st.st_size) > limit) {
    member.Problem = MemberProblem::TooLarge;
    return member;
  }
  DataFile file;
  if (OpenData(ctx, file, 1, path, KindPath, OpenExisting).Failed()) {
    member.Problem = MemberProblem::Unreadable;
    return member;
  }
  DataFileCloser closer(ctx, file);
  const uint64_t size = file.Size();
  // Measured again on the open file, since it may have changed after lstat; a size equal to the
  // limit still passes.
  if (size > limit) {
    member.Problem = MemberProblem::TooLarge;
    return member;
  }
  member.Bytes.resize(static_cast<size_t>(size));
  size_t got = 0;
  // A short read counts as unreadable, while an empty file skips the read and comes back as no
  // problem with no bytes.
  if (size > 0 && (file.ReadAt(0, member.Bytes.data(), member.Bytes.size(), &got).Failed() || got != size)) {
    member.Bytes.clear();
    member.Problem = MemberProblem::Unreadable;
  }
  return member;
}

std::string MemberProblemText(MemberProblem problem) {
  switch (problem) {
    case MemberProblem::None: break;
    case MemberProblem::BadName: return "is not a file name of the packet";
    case MemberProblem::Missing: return "is not in the packet";
    case MemberProblem::NotAFile: return "is not a plain file";
    case MemberProblem::TooLarge: return "is too large";
    case MemberProblem::Unreadable: return "cannot be read";
  }
  return {};
}

std::vector<std::string> FindPacketMembers(Context& ctx, std::string_view pattern) {
  std::vector<dos::DirEntry> found;
  std::vector<std::string> names;
  if (dos::FindFiles(PacketFilePath(ctx, pattern), found).Failed()) return names;
  for (const dos::DirEntry& e : found)
    if (!e.IsDirectory) names.push_back(e.Name);
  std::sort(names.begin(), names.end());
  return names;
}

void DeletePacketMembers(Context& ctx, std::string_view pattern) {
  for (const std::string& name : FindPacketMembers(ctx, pattern))
    (void)dos::DeleteFile(PacketFilePath(ctx, name));  // one that will not go waits for log-off's emptying
}

}  // namespace kavel
