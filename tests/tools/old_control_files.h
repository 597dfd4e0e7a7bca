// TELDO.CTL and release 1.0 KAVEL.CTL records for the converter's tests,
// written byte by byte from the two older layouts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kavel::test {

// Builds control files in the two older layouts, one fixed-size record after another, from an
// OldUser that holds the fields of both. A user should start from TeldoUser or Release10User,
// since these size Flags for the layout; a test can then change fields or call SetMode and pass
// the list to TeldoFile or Release10File. Those put a header record in front, made by the same
// record function as the users. Numbers go in low byte first, strings behind a length byte.
struct OldUser {
  std::string Name;
  std::string LastUseText = "03-0709:05";  // TELDO only
  uint32_t LastUsed = 0;                   // release 1.0 only
  uint8_t Timeout = 20;
  char Protocol = 'X', Archiver = 'A';
  uint16_t TimesUsed = 7, MaxPacketK = 300, MaxPerConference = 40, MaxPerPacket = 700;
  uint16_t KbDownloaded = 1234, MsgsUploaded = 56, Bps = 9600;
  uint32_t LastDownload = 0x20671234;
  uint8_t AutoDownloadLogoff = 0, ListNewFiles = 0, NewBulletins = 1, NewsMode = 0,
          WelcomeGoodbye = 1, ZeroPacket = 1, SendOwnReplies = 1;
  uint16_t JoinOffset = 25;  // release 1.0 only
  // Two bits a conference; FFh bytes are "ALL" everywhere.
  std::vector<uint8_t> Flags;

  // Sets conference n's scan mode: bit 2k has weight 2, bit 2k+1 weight 1.
  void SetMode(unsigned n, unsigned mode) {
    // Four conferences share a byte, and at() throws when n lies past the end of Flags. Both bits
    // are cleared first because Flags may start as all ones: conference 5 with mode 2 takes byte
    // 1, k = 1, and FFh becomes F3h, then F7h.
    uint8_t& b = Flags.at(n / 4);
    unsigned k = n % 4;
    b = static_cast<uint8_t>(b & ~(3u << (2 * k)));
    if (mode & 2) b = static_cast<uint8_t>(b | (1u << (2 * k)));
    if (mode & 1) b = static_cast<uint8_t>(b | (1u << (2 * k + 1)));
  }
};

inline void Word(std::string& r, size_t off, uint16_t v) {
  r[off] = static_cast<char>(v & 0xFF);
  r[off + 1] = static_cast<char>(v >> 8);
}
inline void Dword(std::string& r, size_t off, uint32_t v) {
  for (int i = 0; i < 4; ++i) r[off + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void Pascal(std::string& r, size_t off, const std::string& s) {
  // The count is one byte, and replacing as many characters as are written keeps the later offsets
  // in place. The caller has to pass text that fits its field: a TELDO name has its count at 1 and
  // room for 30 characters before offset 32.
  r[off] = static_cast<char>(s.size());
  r.replace(off + 1, s.size(), s);
}

inline OldUser TeldoUser(std::string name) {
  OldUser u;
  u.Name = std::move(name);
  u.Flags.assign(128, 0xFF);
  return u;
}
inline OldUser Release10User(std::string name) {
  OldUser u;
  u.Name = std::move(name);
  u.Flags.assign(192, 0xFF);
  return u;
}

// 220 bytes.
inline std::string TeldoRecord(const OldUser& u) {
  std::string r(220, '\0');
  r[0] = '\x77';  // not converted
  Pascal(r, 1, u.Name);
  Pascal(r, 32, u.LastUseText);
  r[43] = static_cast<char>(u.Timeout);
  r[44] = u.Protocol;
  r[45] = u.Archiver;
  Word(r, 46, u.TimesUsed);
  Word(r, 48, u.MaxPacketK);
  Word(r, 50, u.MaxPerConference);
  Word(r, 52, u.MaxPerPacket);
  Word(r, 54, u.KbDownloaded);
  Word(r, 56, u.MsgsUploaded);
  Word(r, 58, u.Bps);
  Dword(r, 60, u.LastDownload);
  r[64] = '\x55';  // not converted
  r[65] = static_cast<char>(u.AutoDownloadLogoff);
  r[66] = static_cast<char>(u.ListNewFiles);
  r[67] = static_cast<char>(u.NewBulletins);
  r[68] = static_cast<char>(u.NewsMode);
  r[69] = static_cast<char>(u.WelcomeGoodbye);
  r[70] = static_cast<char>(u.ZeroPacket);
  r[71] = static_cast<char>(u.SendOwnReplies);
  for (size_t i = 72; i < 92; ++i) r[i] = '\x33';  // not converted
  // Flags must hold exactly 128 bytes here, enough for 512 conferences. replace() resizes the
  // string when the lengths differ, so 192 bytes would make the record 284 long and shift those
  // after it.
  r.replace(92, 128, std::string(u.Flags.begin(), u.Flags.end()));
  return r;
}

// 258 bytes.
inline std::string Release10Record(const OldUser& u, uint8_t inDoor = 0) {
  std::string r(258, '\0');
  Pascal(r, 0, u.Name);
  Dword(r, 31, u.LastUsed);
  r[35] = static_cast<char>(u.Timeout);
  r[36] = u.Protocol;
  r[37] = u.Archiver;
  Word(r, 38, u.TimesUsed);
  Word(r, 40, u.MaxPacketK);
  Word(r, 42, u.MaxPerConference);
  Word(r, 44, u.MaxPerPacket);
  Word(r, 46, u.KbDownloaded);
  Word(r, 48, u.MsgsUploaded);
  Word(r, 50, u.Bps);
  Dword(r, 52, u.LastDownload);
  r[56] = static_cast<char>(inDoor);
  r[57] = static_cast<char>(u.AutoDownloadLogoff);
  r[58] = static_cast<char>(u.ListNewFiles);
  r[59] = static_cast<char>(u.NewBulletins);
  r[60] = static_cast<char>(u.NewsMode);
  r[61] = static_cast<char>(u.WelcomeGoodbye);
  r[62] = static_cast<char>(u.ZeroPacket);
  r[63] = static_cast<char>(u.SendOwnReplies);
  Word(r, 64, u.JoinOffset);
  r.replace(66, 192, std::string(u.Flags.begin(), u.Flags.end()));
  return r;
}

inline std::string TeldoFile(const std::vector<OldUser>& users, const std::string& revision = "revision5") {
  std::string bytes = TeldoRecord(TeldoUser(revision));
  for (const OldUser& u : users) bytes += TeldoRecord(u);
  return bytes;
}

inline std::string Release10File(const std::vector<OldUser>& users,
                                 const std::string& revision = std::string("Revision 6\x1A", 11)) {
  std::string bytes = Release10Record(Release10User(revision));
  // Users get 1 in the inDoor byte, while the header record above keeps the default 0.
  for (const OldUser& u : users) bytes += Release10Record(u, 1);
  return bytes;
}

}  // namespace kavel::test
