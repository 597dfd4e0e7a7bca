// The files of a Blue Wave reply packet on arbitrary bytes: the first byte
// picks UPL, OLC, PDQ or REQ, the rest is the file. Reading must stay
// inside the bytes (the sanitizers watch), records read without a problem
// must be stable once written back, and an OLC text must parse the same
// after it is written as MultiMail writes it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door/records/bluewave_olc.h"
#include "door/records/bluewave_records.h"
#include "fuzz/support/fuzz_support.h"

namespace {

using namespace kavel;

template <class R>
std::string Encoded(void (*encode)(const R&, uint8_t*), const R& r, size_t size) {
  std::string out(size, '\0');
  encode(r, reinterpret_cast<uint8_t*>(out.data()));
  return out;
}

// Written back at our own lengths (a later revision's bytes dropped), a
// file read without a problem must give the same bytes when read and
// written again. (A text filled to its field's last byte reads whole and
// is written one shorter, so the first writing may differ from the input.)
std::string WrittenBack(const UplFile& read) {
  UplHeader header = read.Header;
  header.HeaderLength = UplHeaderSize;
  header.RecordLength = UplRecordSize;
  std::string bytes = Encoded(EncodeUplHeader, header, UplHeaderSize);
  for (const UplRecord& r : read.Records) bytes += Encoded(EncodeUplRecord, r, UplRecordSize);
  return bytes;
}

void Upl(std::string_view file) {
  const UplFile read = ReadUplFile(file);
  if (read.Problem != PacketFileProblem::None) return;
  const std::string once = WrittenBack(read);
  const UplFile again = ReadUplFile(once);
  if (again.Problem != PacketFileProblem::None || again.Records.size() != read.Records.size() ||
      WrittenBack(again) != once)
    fuzz::Finding("UPL: the records written back read differently");
}

void Olc(std::string_view text) {
  const OfflineConfig once = ParseOfflineConfig(text);
  if (ParseOfflineConfig(FormatOfflineConfig(once)) != once) fuzz::Finding("OLC: the written text parses differently");
}

void Pdq(std::string_view file) {
  const PdqFile read = ReadPdqFile(file);
  if (read.Problem != PacketFileProblem::None) return;
  const std::string once = Encoded(EncodePdqHeader, read.Header, PdqHeaderSize);
  PdqHeader again;
  DecodePdqHeader(reinterpret_cast<const uint8_t*>(once.data()), again);
  if (Encoded(EncodePdqHeader, again, PdqHeaderSize) != once)
    fuzz::Finding("PDQ: the header written back reads differently");
}

void Req(std::string_view file) {
  PacketFileProblem problem{};
  const std::vector<std::string> names = ReadReqFile(file, problem);
  if (problem == PacketFileProblem::None && names.size() != file.size() / ReqEntrySize)
    fuzz::Finding("REQ: a name lost");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 4) {
    case 0: Upl(file); break;
    case 1: Olc(file); break;
    case 2: Pdq(file); break;
    default: Req(file); break;
  }
  return 0;
}
