// GTPASSWD.BBS: the authority codes and the daily download limit of the
// caller's class, and the values the door derives from the authorities.
#include "door/data/passwords.h"

#include <string>

#include "door/core/context.h"
#include "door/core/fatal_error.h"
#include "door/data/file_access.h"
#include "door/data/file_paths.h"
#include "door/records/text_helpers.h"

namespace kavel {

namespace {

std::string SquashBlanks(std::string line) {
  std::string out;
  for (char c : line)
    if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
  for (char& c : out)
    if (c == '\t') c = ' ';
  return out;
}

// The kilobytes after "/" in the second comma field of the bracketed item
// ("60,0/500,10" gives 500); -1 when the item sets no limit.
int32_t DownloadLimit(std::string item) {
  size_t comma = item.find(',');
  if (comma != std::string::npos) item.erase(0, comma + 1);
  comma = item.find(',');
  if (comma != std::string::npos) item.erase(comma);
  size_t slash = item.find('/');
  if (slash == std::string::npos) return -1;
  return TextNumber(item.substr(slash + 1));
}

// Applies one line of the caller's class; lines without CLASS set nothing.
void ApplyClassLine(Context& ctx, std::string line) {
  line.erase(0, line[1] == ' ' ? 2 : 3);
  std::string item;
  size_t b = line.find(' ');
  if (b != std::string::npos && b >= 2 && line[0] == '[' && line[b - 1] == ']') {
    item = line.substr(1, b - 2);
    line.erase(0, b + 1);
    b = line.find(' ');
  }
  // A CLASS word that ends the line is a class without authority codes.
  std::string word = line.substr(0, b);
  if (UpperText(word) != "CLASS") return;
  if (ctx.session.Authorities.empty() && b != std::string::npos)
    ctx.session.Authorities = line.substr(b + 1);
  int32_t limit = DownloadLimit(item);
  if (limit >= 0) {
    int32_t left = limit - ctx.hostUser.KbToday;
    ctx.board.DownloadAllowanceK =
        static_cast<uint16_t>(left <= 0 ? 0 : (left > 65535 ? 65535 : left));
  }
}

}  // namespace

bool HasAuthority(const Context& ctx, std::string_view code) {
  return UpperText(ctx.session.Authorities).find(UpperText(code)) != std::string::npos;
}

void ReadPasswords(Context& ctx) {
  std::string path = FindHostFile(ctx, "GTPASSWD.BBS");
  if (path.empty()) {
    FatalError(ctx, "Cannot find file [GTPASSWD.BBS]");
  }
  TextFile file;
  OpenTextOrFail(ctx, file, path, TextRead);
  const char cls = UpperText(std::string(1, ctx.session.CallerClass))[0];
  std::string line;
  while (file.ReadLine(line)) {
    line = SquashBlanks(line);
    if (line.size() <= 3 || UpperText(line.substr(0, 1))[0] != cls) continue;
    ApplyClassLine(ctx, line);
  }
  CloseText(ctx, file);

  BoardState& b = ctx.board;
  if (HasAuthority(ctx, "SY")) {
    b.IsSysop = true;
    b.MailboxesAllowed = true;
    b.NetmailRights = NetmailFileAttach | NetmailFileRequest | NetmailDirect;
  }
  if (HasAuthority(ctx, "FA")) b.NetmailRights |= NetmailFileAttach;
  if (HasAuthority(ctx, "FR")) b.NetmailRights |= NetmailFileRequest;
  if (HasAuthority(ctx, "DX")) b.NetmailRights |= NetmailDirect;
  if (HasAuthority(ctx, "RC")) b.ChargeAllNetmail = true;
  if (HasAuthority(ctx, "NB")) b.BulletinScan = false;
  if (HasAuthority(ctx, "MB")) b.MailboxesAllowed = true;
}

}  // namespace kavel
