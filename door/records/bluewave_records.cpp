/*
 * Translates the binary records of the packet files to and from structs, and reads whole files out
 * of memory. Each record has a compile-time table of offsets, widths and members, and its decoder
 * and encoder both run over that table, so the two directions cannot drift apart. The file readers
 * first let FindDeclaredRecords settle the header length, record length and count, and decode
 * records only when it reports no problem. Files with a header take their lengths from it where it
 * declares them, MIX and FTI get theirs from the caller, and PDQ and REQ use fixed ones.
 */
#include "door/records/bluewave_records.h"

#include <algorithm>
#include <cstdio>

#include "door/records/record_layout.h"

namespace kavel {

namespace {

using namespace layout;

using IH = InfHeader;
// Each entry gives the byte offset, then the count and width where needed, then the member. The
// five reader files of 13 bytes from offset 1 end at 66, where RegNumber begins. Text widths
// include the closing NUL.
constexpr auto InfHeaderFields = Fields<IH>(
    Byte(0, &IH::Version),
    TextList(1, 5, 13, &IH::ReaderFiles),
    Bytes(66, 9, &IH::RegNumber),
    Byte(75, &IH::MashType),
    Text(76, 43, &IH::LoginName),
    Text(119, 43, &IH::AliasName),
    Text(162, 21, &IH::Password),
    Byte(183, &IH::PasswordType),
    Word(184, &IH::Zone),
    Word(186, &IH::Net),
    Word(188, &IH::Node),
    Word(190, &IH::Point),
    Text(192, 41, &IH::SysopName),
    Word(233, &IH::ControlFlags),
    Text(235, 65, &IH::SystemName),
    Byte(300, &IH::MaxFileRequests),
    Word(301, &IH::IsQwk),
    Bytes(303, 4, &IH::Obsolete),
    Word(307, &IH::UserFlags),
    TextList(309, 10, 21, &IH::Keywords),
    TextList(519, 10, 21, &IH::Filters),
    TextList(729, 3, 80, &IH::Macros),
    Word(969, &IH::NetmailFlags),
    Int16(971, &IH::Credits),
    Int16(973, &IH::Debits),
    Byte(975, &IH::CanForward),
    Word(976, &IH::HeaderLength),
    Word(978, &IH::AreaLength),
    Word(980, &IH::MixLength),
    Word(982, &IH::FtiLength),
    Byte(984, &IH::UsesUplFile),
    Byte(985, &IH::FromToLength),
    Byte(986, &IH::SubjectLength),
    Text(987, 9, &IH::PacketId),
    Byte(996, &IH::FileListType),
    Bytes(997, 3, &IH::AutoMacro),
    Int16(1000, &IH::MaxPacketK),
    Bytes(1002, 228, &IH::Reserved));
// Checks the table against the record size while compiling: the last field, 228 bytes at 1002,
// ends at 1230.
static_assert(FillsRecord(InfHeaderFields, InfHeaderSize));

using IA = InfArea;
constexpr auto InfAreaFields = Fields<IA>(
    Text(0, 6, &IA::Number),
    Text(6, 21, &IA::EchoTag),
    Text(27, 50, &IA::Title),
    Word(77, &IA::Flags),
    Byte(79, &IA::NetworkType));
static_assert(FillsRecord(InfAreaFields, InfAreaSize));

using MR = MixRecord;
// Three fields of 6, 2 and 2 bytes put the offset at 10, and its four bytes complete the 14.
constexpr auto MixFields = Fields<MR>(
    Text(0, 6, &MR::AreaNumber),
    Word(6, &MR::TotalMessages),
    Word(8, &MR::PersonalMessages),
    Long(10, &MR::FtiOffset));
static_assert(FillsRecord(MixFields, MixRecordSize));

using FR = FtiRecord;
// The 36-byte names leave room for 35 characters and a NUL, the 72-byte subject for 71.
constexpr auto FtiFields = Fields<FR>(
    Text(0, 36, &FR::From),
    Text(36, 36, &FR::To),
    Text(72, 72, &FR::Subject),
    Text(144, 20, &FR::Date),
    Word(164, &FR::Number),
    Word(166, &FR::ReplyTo),
    Word(168, &FR::ReplyAt),
    Long(170, &FR::TextOffset),
    Long(174, &FR::TextLength),
    Word(178, &FR::Flags),
    Word(180, &FR::OriginZone),
    Word(182, &FR::OriginNet),
    Word(184, &FR::OriginNode));
static_assert(FillsRecord(FtiFields, FtiRecordSize));

using UH = UplHeader;
constexpr auto UplHeaderFields = Fields<UH>(
    Bytes(0, 10, &UH::RegNumber),
    Text(10, 20, &UH::Version),
    Byte(30, &UH::ReaderMajor),
    Byte(31, &UH::ReaderMinor),
    Text(32, 80, &UH::ReaderName),
    Word(112, &UH::HeaderLength),
    Word(114, &UH::RecordLength),
    Text(116, 44, &UH::LoginName),
    Text(160, 44, &UH::AliasName),
    Text(204, 16, &UH::ReaderTear),
    Byte(220, &UH::CompressType),
    Byte(221, &UH::Flags),
    Byte(222, &UH::NotRegistered),
    Bytes(223, 33, &UH::Pad));
static_assert(FillsRecord(UplHeaderFields, UplHeaderSize));

using UR = UplRecord;
// UnixDate is read as signed and ReplyTo as unsigned, though both take four bytes.
constexpr auto UplRecordFields = Fields<UR>(
    Text(0, 36, &UR::From),
    Text(36, 36, &UR::To),
    Text(72, 72, &UR::Subject),
    Word(144, &UR::DestZone),
    Word(146, &UR::DestNet),
    Word(148, &UR::DestNode),
    Word(150, &UR::DestPoint),
    Word(152, &UR::MessageAttributes),
    Word(154, &UR::NetmailAttributes),
    Long(156, &UR::UnixDate),
    Dword(160, &UR::ReplyTo),
    Text(164, 13, &UR::FileName),
    Text(177, 21, &UR::EchoTag),
    Word(198, &UR::AreaFlags),
    Text(200, 13, &UR::AttachName),
    Bytes(213, 6, &UR::UserArea),
    Byte(219, &UR::NetworkType),
    Text(220, 100, &UR::NetDestination));
static_assert(FillsRecord(UplRecordFields, UplRecordSize));

using PH = PdqHeader;
// The macros are 78 bytes wide here but 80 in the INF header, so a macro that just fits there is
// too long for this record.
constexpr auto PdqHeaderFields = Fields<PH>(
    TextList(0, 10, 21, &PH::Keywords),
    TextList(210, 10, 21, &PH::Filters),
    TextList(420, 3, 78, &PH::Macros),
    Text(654, 21, &PH::Password),
    Byte(675, &PH::PasswordType),
    Word(676, &PH::Flags));
static_assert(FillsRecord(PdqHeaderFields, PdqHeaderSize));

// Lets the decoders read string bytes as unsigned values.
const uint8_t* Data(std::string_view bytes) { return reinterpret_cast<const uint8_t*>(bytes.data()); }

// The NUL-padded names of a list file after its header.
std::vector<std::string> TextSlots(std::string_view bytes, const DeclaredRecords& at) {
  // The slot length serves as both stride and text width, so this suits records that consist of a
  // single name.
  std::vector<std::string> names(at.Count);
  for (size_t k = 0; k < at.Count; ++k) AssignText(names[k], Data(bytes) + at.RecordAt(k), at.RecordLength);
  return names;
}

// The stride is the declared length, while decode reads only the layout's own fields at the start
// of each record. The stride is never below the layout's size, so decode stays inside the record.
template <class R>
std::vector<R> Records(std::string_view bytes, const DeclaredRecords& at, void (*decode)(const uint8_t*, R&)) {
  std::vector<R> records(at.Count);
  for (size_t k = 0; k < at.Count; ++k) decode(Data(bytes) + at.RecordAt(k), records[k]);
  return records;
}

// A file whose header declares its own length and its records'.
template <class F, class H, class R>
F ReadWithHeader(std::string_view bytes, size_t ownHeader, size_t ownRecord, void (*decodeHeader)(const uint8_t*, H&),
                 void (*decodeRecord)(const uint8_t*, R&), uint16_t H::*headerLength, uint16_t H::*recordLength,
                 std::vector<R> F::*records) {
  F file;
  // The header must be complete before it is decoded, because the lengths that locate the records
  // are fields inside it.
  if (bytes.size() < ownHeader) {
    file.Problem = PacketFileProblem::ShortHeader;
    return file;
  }
  decodeHeader(Data(bytes), file.Header);
  // This can report ShortHeader again, when the header declares itself longer than the whole file.
  const DeclaredRecords at =
      FindDeclaredRecords(bytes.size(), file.Header.*headerLength, ownHeader, file.Header.*recordLength, ownRecord);
  file.Problem = at.Problem;
  if (at.Problem == PacketFileProblem::None) file.*records = Records(bytes, at, decodeRecord);
  return file;
}

// With both header lengths 0 the records start at byte 0, and an empty file gives no records and
// no problem.
template <class R>
std::vector<R> ReadHeaderless(std::string_view bytes, uint16_t recordLength, size_t ownRecord,
                              void (*decode)(const uint8_t*, R&), PacketFileProblem& problem) {
  const DeclaredRecords at = FindDeclaredRecords(bytes.size(), 0, 0, recordLength, ownRecord);
  problem = at.Problem;
  if (at.Problem != PacketFileProblem::None) return {};
  return Records(bytes, at, decode);
}

}  // namespace

// These functions take no buffer length: the caller must provide at least the record's full size
// at p, here InfHeaderSize bytes, and likewise for each pair below.
void DecodeInfHeader(const uint8_t* p, InfHeader& h) { DecodeFields(InfHeaderFields, p, h); }
void EncodeInfHeader(const InfHeader& h, uint8_t* p) { EncodeFields(InfHeaderFields, h, p); }
void DecodeInfArea(const uint8_t* p, InfArea& a) { DecodeFields(InfAreaFields, p, a); }
void EncodeInfArea(const InfArea& a, uint8_t* p) { EncodeFields(InfAreaFields, a, p); }
void DecodeMixRecord(const uint8_t* p, MixRecord& r) { DecodeFields(MixFields, p, r); }
void EncodeMixRecord(const MixRecord& r, uint8_t* p) { EncodeFields(MixFields, r, p); }
void DecodeFtiRecord(const uint8_t* p, FtiRecord& r) { DecodeFields(FtiFields, p, r); }
void EncodeFtiRecord(const FtiRecord& r, uint8_t* p) { EncodeFields(FtiFields, r, p); }
void DecodeUplHeader(const uint8_t* p, UplHeader& h) { DecodeFields(UplHeaderFields, p, h); }
void EncodeUplHeader(const UplHeader& h, uint8_t* p) { EncodeFields(UplHeaderFields, h, p); }
void DecodeUplRecord(const uint8_t* p, UplRecord& r) { DecodeFields(UplRecordFields, p, r); }
void EncodeUplRecord(const UplRecord& r, uint8_t* p) { EncodeFields(UplRecordFields, r, p); }
void DecodePdqHeader(const uint8_t* p, PdqHeader& h) { DecodeFields(PdqHeaderFields, p, h); }
void EncodePdqHeader(const PdqHeader& h, uint8_t* p) { EncodeFields(PdqHeaderFields, h, p); }

// An INF of 1390 bytes with lengths 1230 and 80 leaves 160 bytes, so two areas. At 1400 bytes, 10
// are left over and the file is torn.
DeclaredRecords FindDeclaredRecords(size_t fileSize, uint16_t headerLength, size_t ownHeader,
                                    uint16_t recordLength, size_t ownRecord) {
  DeclaredRecords at;
  at.HeaderLength = std::max<size_t>(headerLength, ownHeader);
  // Taking the larger value also turns a declared 0 into the layout's size, which keeps the
  // division below from dividing by zero.
  at.RecordLength = std::max<size_t>(recordLength, ownRecord);
  if (fileSize < at.HeaderLength) {
    at.Problem = PacketFileProblem::ShortHeader;
    return at;
  }
  const size_t rest = fileSize - at.HeaderLength;
  at.Count = rest / at.RecordLength;
  // Count still holds the whole records in this case, so callers have to look at Problem before
  // using it.
  if (rest % at.RecordLength != 0) at.Problem = PacketFileProblem::TornRecord;
  return at;
}

InfFile ReadInfFile(std::string_view bytes) {
  return ReadWithHeader(bytes, InfHeaderSize, InfAreaSize, DecodeInfHeader, DecodeInfArea, &InfHeader::HeaderLength,
                        &InfHeader::AreaLength, &InfFile::Areas);
}

UplFile ReadUplFile(std::string_view bytes) {
  return ReadWithHeader(bytes, UplHeaderSize, UplRecordSize, DecodeUplHeader, DecodeUplRecord,
                        &UplHeader::HeaderLength, &UplHeader::RecordLength, &UplFile::Records);
}

PdqFile ReadPdqFile(std::string_view bytes) {
  PdqFile file;
  // This header declares no lengths, so zeros select the layout's own: 720 bytes are the 678 of
  // the header and two tags of 21.
  const DeclaredRecords at = FindDeclaredRecords(bytes.size(), 0, PdqHeaderSize, 0, PdqAreaTagSize);
  file.Problem = at.Problem;
  if (at.Problem != PacketFileProblem::None) return file;
  DecodePdqHeader(Data(bytes), file.Header);
  file.EchoTags = TextSlots(bytes, at);
  return file;
}

// The caller passes the MixLength of the packet's INF header; 0 stands for the layout's 14 bytes.
std::vector<MixRecord> ReadMixFile(std::string_view bytes, uint16_t recordLength, PacketFileProblem& problem) {
  return ReadHeaderless(bytes, recordLength, MixRecordSize, DecodeMixRecord, problem);
}

// As for MIX, with the INF header's FtiLength and a minimum of 186 bytes.
std::vector<FtiRecord> ReadFtiFile(std::string_view bytes, uint16_t recordLength, PacketFileProblem& problem) {
  return ReadHeaderless(bytes, recordLength, FtiRecordSize, DecodeFtiRecord, problem);
}

// Names lie in 13-byte slots from the first byte on, so 26 bytes are two requests.
std::vector<std::string> ReadReqFile(std::string_view bytes, PacketFileProblem& problem) {
  const DeclaredRecords at = FindDeclaredRecords(bytes.size(), 0, 0, 0, ReqEntrySize);
  problem = at.Problem;
  if (at.Problem != PacketFileProblem::None) return {};
  return TextSlots(bytes, at);
}

// Bytes wrap modulo 256 (250 raised by 10 becomes 4), so shifting by the opposite delta restores
// any text.
std::string ShiftedText(std::string_view text, int delta) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(static_cast<uint8_t>(c) + delta);
  return out;
}

// A "." stored as 56 shifts down to 46 and is kept. Stored as 36 it would become 26, a control
// character, so the whole text is shifted up instead and gives 46 again.
std::string ReaderVersionText(std::string_view stored) {
  std::string down = ShiftedText(stored, -10);
  const bool control = std::any_of(down.begin(), down.end(), [](char c) {
    const auto b = static_cast<uint8_t>(c);
    return b < 0x20 || b == 0x7F;
  });
  return control ? ShiftedText(stored, 10) : down;
}

// 5 March 2024, 13:07:09 gives "05 Mar 24  13:07:09", the 19 characters of BlueWaveDateLength.
std::string FtiDateText(const std::tm& t) {
  static constexpr const char* Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // A month out of range would index past the table, so it falls back to January.
  const int month = t.tm_mon >= 0 && t.tm_mon < 12 ? t.tm_mon : 0;
  char buf[32];
  // tm_year counts from 1900, so 2024 is 124 and the remainder gives 24. The other remainders hold
  // non-negative values to two digits, which keeps the width fixed.
  std::snprintf(buf, sizeof buf, "%02d %s %02d  %02d:%02d:%02d", t.tm_mday % 100, Months[month],
                t.tm_year % 100, t.tm_hour % 100, t.tm_min % 100, t.tm_sec % 100);
  return buf;
}

}  // namespace kavel
