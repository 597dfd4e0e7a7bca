// The binary records of a Blue Wave mail packet (<ID>.INF, .MIX, .FTI) and
// of its reply packet (<ID>.UPL, the old .PDQ and the .REQ list). Texts are
// NUL-padded fields holding at most width - 1 bytes; a longer text is cut
// when written, and a field another writer filled to its last byte reads
// whole. Reserved bytes are kept as read and written as zeros in a new
// record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace kavel {

inline constexpr uint16_t InfHeaderSize = 1230;
inline constexpr uint16_t InfAreaSize = 80;
inline constexpr uint16_t MixRecordSize = 14;
inline constexpr uint16_t FtiRecordSize = 186;
inline constexpr uint16_t UplHeaderSize = 256;
inline constexpr uint16_t UplRecordSize = 320;
inline constexpr uint16_t PdqHeaderSize = 678;
inline constexpr uint16_t PdqAreaTagSize = 21;
inline constexpr uint16_t ReqEntrySize = 13;

// The packet format level the door writes.
inline constexpr uint8_t BlueWaveVersion = 3;

// Longest texts the fields hold.
inline constexpr size_t BlueWaveNameLength = 35;     // From, To
inline constexpr size_t BlueWaveSubjectLength = 71;
inline constexpr size_t BlueWaveTagLength = 20;      // echo tags
inline constexpr size_t BlueWaveAreaNumberLength = 5;
inline constexpr size_t BlueWaveDateLength = 19;     // "DD Mon YY  HH:MM:SS"

// InfHeader::UserFlags.
inline constexpr uint16_t UserHotKeys = 0x0001, UserExpertMenus = 0x0002, UserGraphics = 0x0008,
                          UserSkipOwnMail = 0x0010, UserHiddenLines = 0x0020,
                          UserNumericExtensions = 0x0040;
// InfHeader::ControlFlags.
inline constexpr uint16_t NoOfflineConfig = 0x0001, NoFileRequests = 0x0002;
// The FidoNet message attribute bits: FtiRecord::Flags, what
// InfHeader::NetmailFlags lets the caller ask for, and
// UplRecord::NetmailAttributes.
inline constexpr uint16_t FidoPrivate = 0x0001, FidoCrash = 0x0002, FidoRead = 0x0004, FidoSent = 0x0008,
                          FidoFileAttached = 0x0010, FidoInTransit = 0x0020, FidoOrphan = 0x0040,
                          FidoKillSent = 0x0080, FidoLocal = 0x0100, FidoHold = 0x0200,
                          FidoImmediate = 0x0400, FidoFileRequest = 0x0800, FidoDirect = 0x1000,
                          FidoUpdateRequest = 0x8000;
// InfArea::Flags.
inline constexpr uint16_t AreaScanning = 0x0001, AreaAlias = 0x0002, AreaAnyName = 0x0004,
                          AreaEcho = 0x0008, AreaNetmail = 0x0010, AreaPost = 0x0020,
                          AreaNoPrivate = 0x0040, AreaNoPublic = 0x0080, AreaNoTagline = 0x0100,
                          AreaNoHighBit = 0x0200, AreaMayStopEcho = 0x0400, AreaAttach = 0x0800,
                          AreaPersonalOnly = 0x1000, AreaPersonalAndAll = 0x2000;
// InfArea::NetworkType, UplRecord::NetworkType.
inline constexpr uint8_t NetworkFido = 0, NetworkInternet = 1;
// UplRecord::MessageAttributes.
inline constexpr uint16_t ReplyInactive = 0x0001, ReplyPrivate = 0x0002, ReplyNoEcho = 0x0004,
                          ReplyFileAttached = 0x0008, ReplyNetmail = 0x0010, ReplyIsReply = 0x0020;
// InfHeader::PasswordType, PdqHeader::PasswordType.
inline constexpr uint8_t PasswordNone = 0, PasswordDoor = 1, PasswordReader = 2, PasswordBoth = 3;
// InfHeader::FileListType.
inline constexpr uint8_t FileListNone = 0, FileListText = 1, FileListAnsi = 2;
// PdqHeader::Flags.
inline constexpr uint16_t PdqHotKeys = 0x01, PdqExpertMenus = 0x02, PdqAreaChanges = 0x04,
                          PdqGraphics = 0x08, PdqSkipOwnMail = 0x10;

// <ID>.INF: the header, then one InfArea per area the caller may read.
struct InfHeader {
  uint8_t Version = BlueWaveVersion;
  std::vector<std::string> ReaderFiles;  // 5 bulletin names (8.3)
  std::vector<uint8_t> RegNumber;        // 9 bytes
  uint8_t MashType = 0;
  std::string LoginName;                 // at most 42
  std::string AliasName;                 // at most 42
  std::string Password;                  // stored form, see ShiftedText
  uint8_t PasswordType = PasswordNone;
  uint16_t Zone = 0, Net = 0, Node = 0, Point = 0;
  std::string SysopName;                 // at most 40
  uint16_t ControlFlags = 0;
  std::string SystemName;                // at most 64
  uint8_t MaxFileRequests = 0;
  uint16_t IsQwk = 0;
  std::vector<uint8_t> Obsolete;         // 4 bytes
  uint16_t UserFlags = 0;
  std::vector<std::string> Keywords;     // 10 of at most 20
  std::vector<std::string> Filters;      // 10 of at most 20
  std::vector<std::string> Macros;       // 3 of at most 79
  uint16_t NetmailFlags = 0;
  int16_t Credits = 0;
  int16_t Debits = 0;
  uint8_t CanForward = 0;
  uint16_t HeaderLength = InfHeaderSize;
  uint16_t AreaLength = InfAreaSize;
  uint16_t MixLength = MixRecordSize;
  uint16_t FtiLength = FtiRecordSize;
  uint8_t UsesUplFile = 1;
  uint8_t FromToLength = 0;              // 0: 35
  uint8_t SubjectLength = 0;             // 0: 71
  std::string PacketId;                  // at most 8
  uint8_t FileListType = FileListNone;
  std::vector<uint8_t> AutoMacro;        // 3 bytes, non-zero: macro runs at download
  int16_t MaxPacketK = 0;                // 0: no limit
  std::vector<uint8_t> Reserved;         // 228 bytes
  bool operator==(const InfHeader&) const = default;
};

struct InfArea {
  std::string Number;   // the board's number as text, at most 5
  std::string EchoTag;  // at most 20, unique
  std::string Title;    // at most 49
  uint16_t Flags = 0;
  uint8_t NetworkType = NetworkFido;
  bool operator==(const InfArea&) const = default;
};

// <ID>.MIX: one record per subscribed area, in INF order.
struct MixRecord {
  std::string AreaNumber;
  uint16_t TotalMessages = 0;
  uint16_t PersonalMessages = 0;
  int32_t FtiOffset = 0;  // of the area's first header
  bool operator==(const MixRecord&) const = default;
};

// <ID>.FTI: one header per message, areas in INF order.
struct FtiRecord {
  std::string From, To;  // at most 35
  std::string Subject;   // at most 71
  std::string Date;      // FtiDateText
  uint16_t Number = 0;   // the board's number modulo 65536
  uint16_t ReplyTo = 0;
  uint16_t ReplyAt = 0;
  int32_t TextOffset = 0;  // in the DAT, at the leading space
  int32_t TextLength = 0;  // counting the leading space
  uint16_t Flags = 0;
  uint16_t OriginZone = 0, OriginNet = 0, OriginNode = 0;
  bool operator==(const FtiRecord&) const = default;
};

// <ID>.UPL: the header, then one record per reply.
struct UplHeader {
  std::vector<uint8_t> RegNumber;  // 10 bytes
  std::string Version;             // stored form, see ReaderVersionText
  uint8_t ReaderMajor = 0;
  uint8_t ReaderMinor = 0;
  std::string ReaderName;          // at most 79
  uint16_t HeaderLength = UplHeaderSize;
  uint16_t RecordLength = UplRecordSize;
  std::string LoginName;           // at most 43
  std::string AliasName;           // at most 43
  std::string ReaderTear;          // at most 15
  uint8_t CompressType = 0;
  uint8_t Flags = 0;
  uint8_t NotRegistered = 0;
  std::vector<uint8_t> Pad;        // 33 bytes
  bool operator==(const UplHeader&) const = default;
};

struct UplRecord {
  std::string From, To;  // at most 35
  std::string Subject;   // at most 71
  uint16_t DestZone = 0, DestNet = 0, DestNode = 0, DestPoint = 0;
  uint16_t MessageAttributes = 0;
  uint16_t NetmailAttributes = 0;
  int32_t UnixDate = 0;
  uint32_t ReplyTo = 0;     // the answered message's number
  std::string FileName;     // the reply's text file, 8.3
  std::string EchoTag;
  uint16_t AreaFlags = 0;   // the reader's copy; not used
  std::string AttachName;   // 8.3
  std::vector<uint8_t> UserArea;  // 6 bytes, the reader's own
  uint8_t NetworkType = NetworkFido;
  std::string NetDestination;     // at most 99: an address or "REPLY: <msgid>"
  bool operator==(const UplRecord&) const = default;
};

// <ID>.PDQ: the old binary offline configuration; echo tags follow it.
struct PdqHeader {
  std::vector<std::string> Keywords;  // 10 of at most 20
  std::vector<std::string> Filters;   // 10 of at most 20
  std::vector<std::string> Macros;    // 3 of at most 77
  std::string Password;               // stored form, see ShiftedText
  uint8_t PasswordType = PasswordNone;
  uint16_t Flags = 0;
  bool operator==(const PdqHeader&) const = default;
};

void DecodeInfHeader(const uint8_t* p, InfHeader& header);
void EncodeInfHeader(const InfHeader& header, uint8_t* p);
void DecodeInfArea(const uint8_t* p, InfArea& area);
void EncodeInfArea(const InfArea& area, uint8_t* p);
void DecodeMixRecord(const uint8_t* p, MixRecord& record);
void EncodeMixRecord(const MixRecord& record, uint8_t* p);
void DecodeFtiRecord(const uint8_t* p, FtiRecord& record);
void EncodeFtiRecord(const FtiRecord& record, uint8_t* p);
void DecodeUplHeader(const uint8_t* p, UplHeader& header);
void EncodeUplHeader(const UplHeader& header, uint8_t* p);
void DecodeUplRecord(const uint8_t* p, UplRecord& record);
void EncodeUplRecord(const UplRecord& record, uint8_t* p);
void DecodePdqHeader(const uint8_t* p, PdqHeader& header);
void EncodePdqHeader(const PdqHeader& header, uint8_t* p);

// Where a file's records lie by the lengths its header declares. A length
// below the layout's own (0 included) means the layout's own; a longer one
// holds a later revision's bytes after ours, which are skipped.
enum class PacketFileProblem : uint8_t {
  None,
  ShortHeader,  // the file ends inside its header
  TornRecord,   // bytes after the last whole record
};
struct DeclaredRecords {
  size_t HeaderLength = 0;
  size_t RecordLength = 0;
  size_t Count = 0;
  PacketFileProblem Problem = PacketFileProblem::None;
  size_t RecordAt(size_t k) const { return HeaderLength + k * RecordLength; }
};
DeclaredRecords FindDeclaredRecords(size_t fileSize, uint16_t headerLength, size_t ownHeader,
                                    uint16_t recordLength, size_t ownRecord);

// A whole file read by its declared lengths. With a problem nothing but
// the problem is returned: a torn file is refused, not read in part.
struct InfFile {
  PacketFileProblem Problem = PacketFileProblem::None;
  InfHeader Header;
  std::vector<InfArea> Areas;
};
InfFile ReadInfFile(std::string_view bytes);
struct UplFile {
  PacketFileProblem Problem = PacketFileProblem::None;
  UplHeader Header;
  std::vector<UplRecord> Records;
};
UplFile ReadUplFile(std::string_view bytes);
struct PdqFile {
  PacketFileProblem Problem = PacketFileProblem::None;
  PdqHeader Header;
  std::vector<std::string> EchoTags;
};
PdqFile ReadPdqFile(std::string_view bytes);
// MIX and FTI have no header: their record lengths are the INF's.
std::vector<MixRecord> ReadMixFile(std::string_view bytes, uint16_t recordLength, PacketFileProblem& problem);
std::vector<FtiRecord> ReadFtiFile(std::string_view bytes, uint16_t recordLength, PacketFileProblem& problem);
// <ID>.REQ: the requested file names.
std::vector<std::string> ReadReqFile(std::string_view bytes, PacketFileProblem& problem);

// Passwords are stored with every byte raised by 10; the reader's version
// text is shifted too (by -10 in practice, +10 in the documentation).
std::string ShiftedText(std::string_view text, int delta);
// The version text of a UPL header for the log: shifted back by 10, or the
// other way when that gives control characters.
std::string ReaderVersionText(std::string_view stored);

// An FTI date: "DD Mon YY  HH:MM:SS".
std::string FtiDateText(const std::tm& t);

}  // namespace kavel
