// The Blue Wave record codecs against the fixture's reader and writer, which
// work from the format's byte offsets on their own: both read the same
// bytes alike, and the codecs write back the fixture's bytes exactly.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "door/records/bluewave_records.h"
#include "fixtures/lib/bluewave_fixture.h"

namespace kavel {
namespace {

namespace bw = fixture::bluewave;

// The pointer looks into the string's own buffer, so the string has to outlive its use; the
// callers below pass named strings, not temporaries.
const uint8_t* Data(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// The encoder gets a bare pointer and no length, so size must be the full encoded size of R; with
// less it would write past the string.
template <class R>
std::string Encoded(void (*encode)(const R&, uint8_t*), const R& r, size_t size) {
  std::string out(size, '\xA5');  // so that a byte the encoder skips shows
  encode(r, reinterpret_cast<uint8_t*>(out.data()));
  return out;
}

// The length comes from the iterators, so NUL bytes inside a raw field stay in the comparison and
// a wrong length fails it.
std::string Raw(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }
// A fixture's raw field as the record holds it: zeros past what it sets.
std::string Raw(std::string s, size_t width) {
  // A fixture field left unset is an empty string and becomes width NULs. A string longer than
  // width would be cut, so the comparison is of exactly width bytes.
  s.resize(width, '\0');
  return s;
}

// Compares a codec's list with a fixture's fixed array slot by slot. The codec has to return all N
// slots, with empty strings for the unused ones, even for an all-zero record.
template <size_t N>
void ExpectList(const std::vector<std::string>& codec, const std::array<std::string, N>& fixture,
                const char* name) {
  // A wrong size has to stop here, since the loop indexes codec up to N. The fatal failure leaves
  // only this function, so the calling ExpectSame still checks its remaining fields.
  ASSERT_EQ(codec.size(), N) << name;
  for (size_t i = 0; i < N; ++i) EXPECT_EQ(codec[i], fixture[i]) << name << " " << i;
}

// A macro and not a function, so that #codec puts the field's expression into the failure text.
// EXPECT lets one run report each differing field of a record instead of the first alone.
#define SAME(codec, fixture) EXPECT_EQ(codec, fixture) << #codec

// The ExpectSame overloads pair the codec's field names with the fixture's. CheckBothReadings
// picks one by its argument types, so a new record kind needs its own overload. A field left out
// here is still covered by the byte comparison there, but would not be named on failure.
void ExpectSame(const InfHeader& c, const bw::Inf& f) {
  SAME(c.Version, f.Ver);
  ExpectList(c.ReaderFiles, f.ReaderFiles, "ReaderFiles");
  // Raw fields are compared over their whole width because they may hold NULs; as text they would
  // end at the first one.
  SAME(Raw(c.RegNumber), Raw(f.RegNum, 9));
  SAME(c.MashType, f.MashType);
  SAME(c.LoginName, f.LoginName);
  SAME(c.AliasName, f.AliasName);
  SAME(c.Password, f.Password);
  SAME(c.PasswordType, f.PassType);
  SAME(c.Zone, f.Zone);
  SAME(c.Net, f.Net);
  SAME(c.Node, f.Node);
  SAME(c.Point, f.Point);
  SAME(c.SysopName, f.Sysop);
  SAME(c.ControlFlags, f.CtrlFlags);
  SAME(c.SystemName, f.SystemName);
  SAME(c.MaxFileRequests, f.MaxFreqs);
  SAME(c.IsQwk, f.IsQwk);
  SAME(Raw(c.Obsolete), Raw(f.Obsolete, 4));
  SAME(c.UserFlags, f.UFlags);
  ExpectList(c.Keywords, f.Keywords, "Keywords");
  ExpectList(c.Filters, f.Filters, "Filters");
  ExpectList(c.Macros, f.Macros, "Macros");
  SAME(c.NetmailFlags, f.NetmailFlags);
  SAME(c.Credits, f.Credits);
  SAME(c.Debits, f.Debits);
  SAME(c.CanForward, f.CanForward);
  SAME(c.HeaderLength, f.InfHeaderLen);
  SAME(c.AreaLength, f.InfAreaInfoLen);
  SAME(c.MixLength, f.MixStructLen);
  SAME(c.FtiLength, f.FtiStructLen);
  SAME(c.UsesUplFile, f.UsesUplFile);
  SAME(c.FromToLength, f.FromToLen);
  SAME(c.SubjectLength, f.SubjectLen);
  SAME(c.PacketId, f.PacketId);
  SAME(c.FileListType, f.FileListType);
  // The fixture keeps these bytes in a container of numbers, not in a string, so they are copied
  // through iterators; the container already has the full length and needs no padding.
  SAME(Raw(c.AutoMacro), std::string(f.AutoMacro.begin(), f.AutoMacro.end()));
  SAME(c.MaxPacketK, f.MaxPacketSize);
  SAME(Raw(c.Reserved), Raw(f.Reserved, 228));
}

void ExpectSame(const InfArea& c, const bw::Area& f) {
  SAME(c.Number, f.AreaNum);
  SAME(c.EchoTag, f.EchoTag);
  SAME(c.Title, f.Title);
  SAME(c.Flags, f.AreaFlags);
  SAME(c.NetworkType, f.NetworkType);
}

void ExpectSame(const MixRecord& c, const bw::Mix& f) {
  SAME(c.AreaNumber, f.AreaNum);
  SAME(c.TotalMessages, f.TotMsgs);
  SAME(c.PersonalMessages, f.NumPers);
  SAME(c.FtiOffset, f.MsghPtr);
}

void ExpectSame(const FtiRecord& c, const bw::Fti& f) {
  SAME(c.From, f.From);
  SAME(c.To, f.To);
  SAME(c.Subject, f.Subject);
  SAME(c.Date, f.Date);
  SAME(c.Number, f.MsgNum);
  SAME(c.ReplyTo, f.ReplyTo);
  SAME(c.ReplyAt, f.ReplyAt);
  SAME(c.TextOffset, f.MsgPtr);
  SAME(c.TextLength, f.MsgLength);
  SAME(c.Flags, f.Flags);
  SAME(c.OriginZone, f.OrigZone);
  SAME(c.OriginNet, f.OrigNet);
  SAME(c.OriginNode, f.OrigNode);
}

void ExpectSame(const UplHeader& c, const bw::UplHeader& f) {
  // The registration field is 10 bytes wide here against 9 in the INF header, so the two widths
  // cannot be shared.
  SAME(Raw(c.RegNumber), Raw(f.RegNum, 10));
  SAME(c.Version, f.VerNum);
  SAME(c.ReaderMajor, f.ReaderMajor);
  SAME(c.ReaderMinor, f.ReaderMinor);
  SAME(c.ReaderName, f.ReaderName);
  SAME(c.HeaderLength, f.UplHeaderLen);
  SAME(c.RecordLength, f.UplRecLen);
  SAME(c.LoginName, f.LoginName);
  SAME(c.AliasName, f.AliasName);
  SAME(c.ReaderTear, f.ReaderTear);
  SAME(c.CompressType, f.CompressType);
  SAME(c.Flags, f.Flags);
  SAME(c.NotRegistered, f.NotRegistered);
  SAME(Raw(c.Pad), Raw(f.Pad, 33));
}

void ExpectSame(const UplRecord& c, const bw::Upl& f) {
  SAME(c.From, f.From);
  SAME(c.To, f.To);
  SAME(c.Subject, f.Subj);
  SAME(c.DestZone, f.DestZone);
  SAME(c.DestNet, f.DestNet);
  SAME(c.DestNode, f.DestNode);
  SAME(c.DestPoint, f.DestPoint);
  SAME(c.MessageAttributes, f.MsgAttr);
  SAME(c.NetmailAttributes, f.NetmailAttr);
  SAME(c.UnixDate, f.UnixDate);
  SAME(c.ReplyTo, f.ReplyTo);
  SAME(c.FileName, f.FileName);
  SAME(c.EchoTag, f.EchoTag);
  SAME(c.AreaFlags, f.AreaFlags);
  SAME(c.AttachName, f.FAttach);
  SAME(Raw(c.UserArea), Raw(f.UserArea, 6));
  SAME(c.NetworkType, f.NetworkType);
  SAME(c.NetDestination, f.NetDest);
}

void ExpectSame(const PdqHeader& c, const bw::Pdq& f) {
  ExpectList(c.Keywords, f.Keywords, "Keywords");
  ExpectList(c.Filters, f.Filters, "Filters");
  ExpectList(c.Macros, f.Macros, "Macros");
  SAME(c.Password, f.Password);
  SAME(c.PasswordType, f.PassType);
  SAME(c.Flags, f.Flags);
}

#undef SAME

// Field values of one kind: nothing (all zero), the top of every field
// (texts of width - 1 code page 437 bytes, integers at their ends), or
// distinct ordinary values, so that two fields swapped show.
enum class Fill { Empty, Top, Distinct };

// Deals out field values in the order of the calls. Each call moves next_ on by one, whatever the
// fill, so neighbouring fields of one type differ under Distinct, and a run repeats exactly. Draw
// values in separate statements: as arguments of one function call their order would not be fixed.
class Values {
 public:
  explicit Values(Fill fill) : fill_(fill) {}
  std::string Text(size_t width) {
    // Width counts the NUL, so Top gives the longest text that still ends inside the field.
    // Distinct fills a little over half: width 13 gives 12 / 2 + 1 = 7 characters, which leaves
    // bytes after the NUL that must come out as zeros.
    const size_t n = fill_ == Fill::Empty ? 0 : fill_ == Fill::Top ? width - 1 : (width - 1) / 2 + 1;
    std::string s;
    // Top yields bytes 0x80 to 0xFE, so no NUL can end the text early and sign errors with high
    // characters show. Distinct starts one letter further with each draw: with next_ at 2 and
    // width 13 the text is "CDEFGHI".
    for (size_t i = 0; i < n; ++i)
      s += fill_ == Fill::Top ? char(0x80 + (next_ + i) % 0x7F) : char('A' + (next_ + i) % 26);
    ++next_;
    return s;
  }
  std::string Raw(size_t width) {
    std::string s(width, '\0');
    // Distinct stays within 1 to 250, so a raw byte is never zero and a lost one shows against the
    // padding. Top repeats 0xFF, 0xFE, 0xFD, so that shifted bytes show as well.
    if (fill_ != Fill::Empty)
      for (size_t i = 0; i < width; ++i) s[i] = char(fill_ == Fill::Top ? 0xFF - i % 3 : 1 + (next_ + i) % 250);
    ++next_;
    return s;
  }
  // Number's result never exceeds the top it is given, so the narrowing casts here and in U16 and
  // U32 lose nothing.
  uint8_t U8() { return uint8_t(Number(0xFF)); }
  uint16_t U16() { return uint16_t(Number(0xFFFF)); }
  uint32_t U32() { return uint32_t(Number(0xFFFFFFFF)); }
  // The signed kinds take their lowest value for Top, which shows a field read as unsigned or with
  // the wrong width.
  int16_t I16() { return int16_t(Signed(INT16_MIN)); }
  int32_t I32() { return int32_t(Signed(INT32_MIN)); }
  template <size_t N>
  std::array<std::string, N> Texts(size_t width) {
    std::array<std::string, N> list;
    // Each slot is a draw of its own, so under Distinct two swapped slots show.
    for (std::string& s : list) s = Text(width);
    return list;
  }

 private:
  int64_t Number(int64_t top) {
    ++next_;
    if (fill_ == Fill::Empty) return 0;
    if (fill_ == Fill::Top) return top;
    // The modulus keeps the value below top; top itself comes from Fill::Top alone. With next_ at
    // 2 the sum is 15841, so a U16 gets 15841 and a U8 gets 15841 % 255 = 31.
    return (next_ * 7919 + 3) % top;
  }
  int64_t Signed(int64_t bottom) {
    ++next_;
    if (fill_ == Fill::Empty) return 0;
    if (fill_ == Fill::Top) return bottom;
    // The sign alternates with the draw. In FixtureInf, Credits is the 48th draw, so next_ is 49
    // and the value -6419; Debits follows with 50 * 257 = 12850. An int16_t holds the even values
    // only up to next_ 127, which limits how many draws may come before an I16.
    return next_ % 2 ? -(next_ * 131) : next_ * 257;
  }
  Fill fill_;
  int64_t next_ = 1;
};

// The widths passed to Text include the NUL and those passed to Raw are the whole field. The order
// of the statements decides which value a field gets, not where it lies in the record; the
// fixture's writer does that.
bw::Inf FixtureInf(Values& v) {
  bw::Inf h;
  h.Ver = v.U8();
  h.ReaderFiles = v.Texts<5>(13);
  h.RegNum = v.Raw(9);
  h.MashType = v.U8();
  h.LoginName = v.Text(43);
  h.AliasName = v.Text(43);
  h.Password = v.Text(21);
  h.PassType = v.U8();
  h.Zone = v.U16();
  h.Net = v.U16();
  h.Node = v.U16();
  h.Point = v.U16();
  h.Sysop = v.Text(41);
  h.CtrlFlags = v.U16();
  h.SystemName = v.Text(65);
  h.MaxFreqs = v.U8();
  h.IsQwk = v.U16();
  h.Obsolete = v.Raw(4);
  h.UFlags = v.U16();
  h.Keywords = v.Texts<10>(21);
  h.Filters = v.Texts<10>(21);
  h.Macros = v.Texts<3>(80);
  h.NetmailFlags = v.U16();
  h.Credits = v.I16();
  h.Debits = v.I16();
  h.CanForward = v.U8();
  // The four declared lengths get arbitrary values here, 0 under Empty. The header codec has to
  // carry them as plain numbers and must not act on them; following them is the file readers'
  // work.
  h.InfHeaderLen = v.U16();
  h.InfAreaInfoLen = v.U16();
  h.MixStructLen = v.U16();
  h.FtiStructLen = v.U16();
  h.UsesUplFile = v.U8();
  h.FromToLen = v.U8();
  h.SubjectLen = v.U8();
  h.PacketId = v.Text(9);
  h.FileListType = v.U8();
  for (uint8_t& a : h.AutoMacro) a = v.U8();
  h.MaxPacketSize = v.I16();
  h.Reserved = v.Raw(228);
  return h;
}

bw::Area FixtureArea(Values& v) {
  bw::Area a;
  a.AreaNum = v.Text(6);
  a.EchoTag = v.Text(21);
  a.Title = v.Text(50);
  a.AreaFlags = v.U16();
  a.NetworkType = v.U8();
  return a;
}

// The widths add up to 6 + 2 + 2 + 4 = 14 bytes, the MIX length that a new INF header declares.
bw::Mix FixtureMix(Values& v) {
  bw::Mix m;
  m.AreaNum = v.Text(6);
  m.TotMsgs = v.U16();
  m.NumPers = v.U16();
  // A signed offset: Top makes it INT32_MIN, which the codec must pass through unchanged and not
  // reject.
  m.MsghPtr = v.I32();
  return m;
}

// Texts of 36 + 36 + 72 + 20, three words, two longs and four words make 186 bytes, the FTI length
// that a new INF header declares.
bw::Fti FixtureFti(Values& v) {
  bw::Fti f;
  f.From = v.Text(36);
  f.To = v.Text(36);
  f.Subject = v.Text(72);
  f.Date = v.Text(20);
  f.MsgNum = v.U16();
  f.ReplyTo = v.U16();
  f.ReplyAt = v.U16();
  f.MsgPtr = v.I32();
  f.MsgLength = v.I32();
  f.Flags = v.U16();
  f.OrigZone = v.U16();
  f.OrigNet = v.U16();
  f.OrigNode = v.U16();
  return f;
}

bw::UplHeader FixtureUplHeader(Values& v) {
  bw::UplHeader h;
  h.RegNum = v.Raw(10);
  h.VerNum = v.Text(20);
  h.ReaderMajor = v.U8();
  h.ReaderMinor = v.U8();
  h.ReaderName = v.Text(80);
  h.UplHeaderLen = v.U16();
  h.UplRecLen = v.U16();
  h.LoginName = v.Text(44);
  h.AliasName = v.Text(44);
  h.ReaderTear = v.Text(16);
  h.CompressType = v.U8();
  h.Flags = v.U8();
  h.NotRegistered = v.U8();
  h.Pad = v.Raw(33);
  return h;
}

// The fields add up to 320 bytes. ReplyTo is the one unsigned 32-bit field here, while UnixDate is
// signed, so the two reach different ends under Top.
bw::Upl FixtureUpl(Values& v) {
  bw::Upl u;
  u.From = v.Text(36);
  u.To = v.Text(36);
  u.Subj = v.Text(72);
  u.DestZone = v.U16();
  u.DestNet = v.U16();
  u.DestNode = v.U16();
  u.DestPoint = v.U16();
  u.MsgAttr = v.U16();
  u.NetmailAttr = v.U16();
  u.UnixDate = v.I32();
  u.ReplyTo = v.U32();
  u.FileName = v.Text(13);
  u.EchoTag = v.Text(21);
  u.AreaFlags = v.U16();
  u.FAttach = v.Text(13);
  u.UserArea = v.Raw(6);
  u.NetworkType = v.U8();
  u.NetDest = v.Text(100);
  return u;
}

bw::Pdq FixturePdq(Values& v) {
  bw::Pdq p;
  p.Keywords = v.Texts<10>(21);
  p.Filters = v.Texts<10>(21);
  // The macros are 78 bytes wide here but 80 in the INF header, so the two kinds of header cannot
  // share a macro width.
  p.Macros = v.Texts<3>(78);
  p.Password = v.Text(21);
  p.PassType = v.U8();
  p.Flags = v.U16();
  return p;
}

// The fixture writes a record of the given fill; the codec decodes it to
// what the fixture reads from the same bytes and encodes it back to them.
template <class C, class F>
void CheckBothReadings(Fill fill, F (*make)(Values&), std::string (*write)(const F&),
                       F (*read)(std::string_view), void (*decode)(const uint8_t*, C&),
                       void (*encode)(const C&, uint8_t*)) {
  Values values(fill);
  const std::string bytes = write(make(values));
  // A new record is not blank: an InfHeader starts with level 3 and its lengths set. Under
  // Fill::Empty the decoder therefore has to overwrite these defaults with zeros, not leave them.
  C record;
  decode(Data(bytes), record);
  ExpectSame(record, read(bytes));
  // Comparing whole records also covers padding and reserved bytes. It works because the fixture's
  // texts are followed by zeros, which is how the encoder fills a field after its NUL.
  EXPECT_EQ(Encoded(encode, record, bytes.size()), bytes);
}

// std::function hides the codec and fixture types, which differ from row to row, so one table can
// hold every record kind.
struct RecordCase {
  const char* Name;
  std::function<void(Fill)> Check;
};

// The record types are deduced from the function pointers, so a row that mixes the functions of
// two record kinds does not compile.
const RecordCase RecordCases[] = {
    {"INF header",
     [](Fill f) { CheckBothReadings(f, FixtureInf, bw::InfBytes, bw::ReadInf, DecodeInfHeader, EncodeInfHeader); }},
    {"INF area",
     [](Fill f) { CheckBothReadings(f, FixtureArea, bw::AreaBytes, bw::ReadArea, DecodeInfArea, EncodeInfArea); }},
    {"MIX", [](Fill f) { CheckBothReadings(f, FixtureMix, bw::MixBytes, bw::ReadMix, DecodeMixRecord, EncodeMixRecord); }},
    {"FTI", [](Fill f) { CheckBothReadings(f, FixtureFti, bw::FtiBytes, bw::ReadFti, DecodeFtiRecord, EncodeFtiRecord); }},
    {"UPL header",
     [](Fill f) {
       CheckBothReadings(f, FixtureUplHeader, bw::UplHeaderBytes, bw::ReadUplHeader, DecodeUplHeader, EncodeUplHeader);
     }},
    {"UPL record",
     [](Fill f) { CheckBothReadings(f, FixtureUpl, bw::UplBytes, bw::ReadUpl, DecodeUplRecord, EncodeUplRecord); }},
    {"PDQ", [](Fill f) { CheckBothReadings(f, FixturePdq, bw::PdqBytes, bw::ReadPdq, DecodePdqHeader, EncodePdqHeader); }},
};

TEST(BlueWaveRecords, CodecAndFixtureReadAndWriteTheSameBytes) {
  for (const RecordCase& c : RecordCases)
    for (Fill fill : {Fill::Empty, Fill::Top, Fill::Distinct}) {
      // Failures are raised in helpers shared by seven record kinds and three fills; without the
      // trace, the message would not tell which of the 21 runs failed.
      SCOPED_TRACE(std::string(c.Name) + (fill == Fill::Empty ? " empty" : fill == Fill::Top ? " top" : " distinct"));
      c.Check(fill);
    }
}

// A new record is the sheet's checklist: level 3, the four lengths, UPL
// replies accepted, and every other byte zero.
TEST(BlueWaveRecords, NewRecordsHoldTheDeclaredLengthsAndZeros) {
  // The INF and UPL headers have defaults that are not zero, so they are compared with the
  // fixture's own new records, while the kinds below are compared with plain zeros.
  EXPECT_EQ(Encoded(EncodeInfHeader, InfHeader{}, InfHeaderSize), bw::InfBytes(bw::Inf{}));
  EXPECT_EQ(Encoded(EncodeUplHeader, UplHeader{}, UplHeaderSize), bw::UplHeaderBytes(bw::UplHeader{}));
  EXPECT_EQ(Encoded(EncodeInfArea, InfArea{}, InfAreaSize), std::string(InfAreaSize, '\0'));
  EXPECT_EQ(Encoded(EncodeFtiRecord, FtiRecord{}, FtiRecordSize), std::string(FtiRecordSize, '\0'));
  EXPECT_EQ(Encoded(EncodeUplRecord, UplRecord{}, UplRecordSize), std::string(UplRecordSize, '\0'));
  EXPECT_EQ(Encoded(EncodePdqHeader, PdqHeader{}, PdqHeaderSize), std::string(PdqHeaderSize, '\0'));
  const std::string inf = bw::InfBytes(bw::Inf{});
  EXPECT_EQ(inf[0], 3);
  // The fields before the lengths take 976 bytes. Little-endian, the bytes read 0x04CE = 1230 for
  // the header, 80 for an area, 14 for a MIX record and 186 for an FTI record, then 1 for
  // UsesUplFile. The explicit 9 is needed because the literal holds NULs.
  EXPECT_EQ(inf.substr(976, 9), std::string("\xCE\x04\x50\x00\x0E\x00\xBA\x00\x01", 9));
}

// A text field with bytes after its NUL (another writer's leftovers) reads
// as the text alone and is written back NUL-filled.
TEST(BlueWaveRecords, BytesAfterATextsNulAreWrittenAsZeros) {
  bw::Fti f;
  f.From = "Ann Lee";
  f.Subject = "Hello";
  const std::string clean = bw::FtiBytes(f);
  std::string dirty = clean;
  // From fills bytes 0 to 35 and its NUL is at 7, so bytes 10 to 14 are leftovers inside the same
  // field. Equal lengths in replace keep all later fields in place.
  dirty.replace(10, 5, "JUNK!");   // in From, after "Ann Lee\0"
  // Subject starts at 36 + 36 = 72 and "Hello" ends at 76 with its NUL at 77, so byte 100 lies
  // past the text but before the field's end at 143.
  dirty.replace(100, 3, "xyz");    // in Subject
  FtiRecord r;
  DecodeFtiRecord(Data(dirty), r);
  EXPECT_EQ(r.From, "Ann Lee");
  EXPECT_EQ(r.Subject, "Hello");
  EXPECT_EQ(Encoded(EncodeFtiRecord, r, FtiRecordSize), clean);
}

// Texts longer than a field are cut to Blue Wave's lengths, the NUL kept
// inside the field (the reader copies them with C string functions).
TEST(BlueWaveRecords, LongTextsAreCutAtTheFieldLengths) {
  // 150 characters are more than the widest field tested, the 80-byte macro, can hold.
  const std::string longText(150, 'x');
  struct Cut {
    const char* Field;
    size_t Keeps;
    std::function<std::string(const std::string&)> WriteAndRead;  // codec writes, fixture reads
  };
  // The helper builds a WriteAndRead function from a setter and a getter, both captured by copy
  // because the result outlives this call. Reading back with the fixture shows what is in the
  // bytes, without leaning on the codec's own decoder.
  auto fti = [](auto set, auto get) {
    return [=](const std::string& text) {
      FtiRecord r;
      set(r, text);
      return get(bw::ReadFti(Encoded(EncodeFtiRecord, r, FtiRecordSize)));
    };
  };
  auto inf = [](auto set, auto get) {
    return [=](const std::string& text) {
      InfHeader h;
      set(h, text);
      return get(bw::ReadInf(Encoded(EncodeInfHeader, h, InfHeaderSize)));
    };
  };
  auto area = [](auto set, auto get) {
    return [=](const std::string& text) {
      InfArea a;
      set(a, text);
      return get(bw::ReadArea(Encoded(EncodeInfArea, a, InfAreaSize)));
    };
  };
  // Each limit is the field's width less one for the NUL, such as 49 of 50 for the title and 12 of
  // 13 for a bulletin name. The list fields are tested in a later slot, so the cut is shown to
  // hold per slot and not just for the first.
  const Cut cuts[] = {
      {"FTI from", BlueWaveNameLength,
       fti([](FtiRecord& r, const std::string& t) { r.From = t; }, [](const bw::Fti& f) { return f.From; })},
      {"FTI to", BlueWaveNameLength,
       fti([](FtiRecord& r, const std::string& t) { r.To = t; }, [](const bw::Fti& f) { return f.To; })},
      {"FTI subject", BlueWaveSubjectLength,
       fti([](FtiRecord& r, const std::string& t) { r.Subject = t; }, [](const bw::Fti& f) { return f.Subject; })},
      {"FTI date", BlueWaveDateLength,
       fti([](FtiRecord& r, const std::string& t) { r.Date = t; }, [](const bw::Fti& f) { return f.Date; })},
      {"area number", BlueWaveAreaNumberLength,
       area([](InfArea& a, const std::string& t) { a.Number = t; }, [](const bw::Area& a) { return a.AreaNum; })},
      {"area tag", BlueWaveTagLength,
       area([](InfArea& a, const std::string& t) { a.EchoTag = t; }, [](const bw::Area& a) { return a.EchoTag; })},
      {"area title", 49,
       area([](InfArea& a, const std::string& t) { a.Title = t; }, [](const bw::Area& a) { return a.Title; })},
      {"login name", 42,
       inf([](InfHeader& h, const std::string& t) { h.LoginName = t; }, [](const bw::Inf& f) { return f.LoginName; })},
      {"alias", 42,
       inf([](InfHeader& h, const std::string& t) { h.AliasName = t; }, [](const bw::Inf& f) { return f.AliasName; })},
      {"sysop", 40, inf([](InfHeader& h, const std::string& t) { h.SysopName = t; }, [](const bw::Inf& f) { return f.Sysop; })},
      {"board name", 64,
       inf([](InfHeader& h, const std::string& t) { h.SystemName = t; }, [](const bw::Inf& f) { return f.SystemName; })},
      {"packet ID", 8,
       inf([](InfHeader& h, const std::string& t) { h.PacketId = t; }, [](const bw::Inf& f) { return f.PacketId; })},
      {"bulletin name", 12,
       inf([](InfHeader& h, const std::string& t) { h.ReaderFiles = {"A", t}; },
           [](const bw::Inf& f) { return f.ReaderFiles[1]; })},
      {"macro", 79,
       inf([](InfHeader& h, const std::string& t) { h.Macros = {"", "", t}; },
           [](const bw::Inf& f) { return f.Macros[2]; })},
  };
  for (const Cut& c : cuts) {
    EXPECT_EQ(c.WriteAndRead(longText), longText.substr(0, c.Keeps)) << c.Field;
    // A text of exactly the limit must come back whole, which catches a cut one character too
    // early.
    EXPECT_EQ(c.WriteAndRead(longText.substr(0, c.Keeps)), longText.substr(0, c.Keeps)) << c.Field;
  }
}

// A list holds as many entries as it has slots: missing ones are zeroed,
// extra ones dropped.
TEST(BlueWaveRecords, ListsFillTheirSlotsAndDropTheRest) {
  InfHeader h;
  // Twelve keywords go into ten slots, so KW10 and KW11 must be dropped without running into the
  // filters.
  for (int i = 0; i < 12; ++i) h.Keywords.push_back("KW" + std::to_string(i));
  h.Filters = {"ONLY"};
  const bw::Inf f = bw::ReadInf(Encoded(EncodeInfHeader, h, InfHeaderSize));
  EXPECT_EQ(f.Keywords[0], "KW0");
  EXPECT_EQ(f.Keywords[9], "KW9");
  EXPECT_EQ(f.Filters[0], "ONLY");
  for (size_t i = 1; i < 10; ++i) EXPECT_EQ(f.Filters[i], "") << i;
  EXPECT_EQ(f.Macros[0], "");
}

// Files read by the lengths their header declares: a length below the
// layout's own (0 too) means the layout's own, a longer one is skipped
// over; a file shorter than its header or with a part of a record at its
// end is refused whole.
struct LengthCase {
  const char* Name;
  // The lengths as written into the file's header, with 0xFFFF as a mark that Declared replaces;
  // they need not match the bytes the file really has.
  uint16_t HeaderLength, RecordLength;
  size_t Records;
  int TailBytes;  // added (> 0) after the last record, or cut (< 0) from the file
  PacketFileProblem Problem;
};

const LengthCase LengthCases[] = {
    {"the layout's lengths", 0xFFFF, 0xFFFF, 3, 0, PacketFileProblem::None},  // 0xFFFF: own sizes
    {"lengths 0", 0, 0, 3, 0, PacketFileProblem::None},
    {"lengths below the layout's", 100, 10, 2, 0, PacketFileProblem::None},
    {"longer header and records", 1500, 400, 3, 0, PacketFileProblem::None},
    {"no records", 0xFFFF, 0xFFFF, 0, 0, PacketFileProblem::None},
    {"a torn last record", 0xFFFF, 0xFFFF, 2, 7, PacketFileProblem::TornRecord},
    {"a record cut short", 1500, 400, 2, -1, PacketFileProblem::TornRecord},
    {"a file shorter than its header", 0xFFFF, 0xFFFF, 0, -1, PacketFileProblem::ShortHeader},
    {"a header declared past the file", 3000, 0xFFFF, 1, 0, PacketFileProblem::ShortHeader},
};

// A negative tail must not be larger than the file, since the size is unsigned and the subtraction
// would wrap.
std::string Tailed(std::string file, int tail) {
  if (tail > 0) file.append(size_t(tail), 'T');
  if (tail < 0) file.resize(file.size() - size_t(-tail));
  return file;
}

// INF and UPL have different sizes of their own, so the mark lets one table serve both tests. The
// price is that 0xFFFF itself cannot be tested as a declared length.
uint16_t Declared(uint16_t length, uint16_t own) { return length == 0xFFFF ? own : length; }

TEST(BlueWaveRecords, InfFileIsReadByItsDeclaredLengths) {
  for (const LengthCase& c : LengthCases) {
    SCOPED_TRACE(c.Name);
    bw::Inf inf;
    inf.LoginName = "Ann Lee";
    inf.InfHeaderLen = Declared(c.HeaderLength, InfHeaderSize);
    inf.InfAreaInfoLen = Declared(c.RecordLength, InfAreaSize);
    // The row with header length 3000 uses areas[0], so it needs at least one record. Its file is
    // a plain header and one area, 1230 + 80 = 1310 bytes, well short of the 3000 declared.
    std::vector<bw::Area> areas;
    for (size_t k = 0; k < c.Records; ++k)
      areas.push_back({std::to_string(k + 1), "TAG" + std::to_string(k), "Area " + std::to_string(k),
                       uint16_t(AreaScanning | k), uint8_t(k % 2)});
    // A header declared longer than the file holds is one the file lacks.
    const std::string file =
        Tailed(c.HeaderLength == 3000 ? bw::InfBytes(inf) + bw::AreaBytes(areas[0]) : bw::InfFile(inf, areas, '\xEE'),
               c.TailBytes);
    const InfFile read = ReadInfFile(file);
    EXPECT_EQ(read.Problem, c.Problem);
    // Refusal covers the whole file: with a torn last record, the complete ones before it are not
    // returned either. Header contents are not checked in that case.
    if (c.Problem != PacketFileProblem::None) {
      EXPECT_TRUE(read.Areas.empty());
      continue;
    }
    EXPECT_EQ(read.Header.LoginName, "Ann Lee");
    // The loop below indexes read.Areas by the expected count, so a wrong size has to end the test
    // here.
    ASSERT_EQ(read.Areas.size(), areas.size());
    for (size_t k = 0; k < areas.size(); ++k) ExpectSame(read.Areas[k], areas[k]);
  }
}

TEST(BlueWaveRecords, UplFileIsReadByItsDeclaredLengths) {
  for (const LengthCase& c : LengthCases) {
    SCOPED_TRACE(c.Name);
    bw::UplHeader header;
    header.LoginName = "Ann Lee";
    header.UplHeaderLen = Declared(c.HeaderLength, UplHeaderSize);
    header.UplRecLen = Declared(c.RecordLength, UplRecordSize);
    std::vector<bw::Upl> records;
    for (size_t k = 0; k < c.Records; ++k) {
      bw::Upl u;
      u.From = "Ann Lee";
      u.Subj = "Reply " + std::to_string(k);
      u.FileName = "0000" + std::to_string(k) + ".MSG";
      u.EchoTag = "GENERAL";
      // Values from 70000 up do not fit in 16 bits, so a reply number read as a word would show.
      u.ReplyTo = uint32_t(70000 + k);
      u.NetDest = "REPLY: 1:234/56 1a2b3c4d";
      records.push_back(u);
    }
    const std::string file = Tailed(c.HeaderLength == 3000 ? bw::UplHeaderBytes(header) + bw::UplBytes(records[0])
                                                           : bw::UplFile(header, records, '\xEE'),
                                    c.TailBytes);
    const UplFile read = ReadUplFile(file);
    EXPECT_EQ(read.Problem, c.Problem);
    if (c.Problem != PacketFileProblem::None) {
      EXPECT_TRUE(read.Records.empty());
      continue;
    }
    EXPECT_EQ(read.Header.LoginName, "Ann Lee");
    ASSERT_EQ(read.Records.size(), records.size());
    for (size_t k = 0; k < records.size(); ++k) ExpectSame(read.Records[k], records[k]);
  }
}

// MIX and FTI take their lengths from the INF; a longer record's own bytes
// are skipped.
TEST(BlueWaveRecords, MixAndFtiFilesAreReadByTheInfsLengths) {
  // Length is what the INF declares and Stride the real distance between records in the file. They
  // differ for 0, which stands for the layout's own length.
  struct Case {
    uint16_t Length;
    size_t Stride;
  };
  for (const Case& c : {Case{0, MixRecordSize}, Case{MixRecordSize, MixRecordSize}, Case{20, 20}}) {
    std::string file;
    for (int k = 0; k < 3; ++k) {
      // The last value is a byte offset into the FTI file, 186 per record. The third entry
      // therefore holds 20 messages and offset 2 * 186 = 372, as checked below.
      std::string record = bw::MixBytes({std::to_string(k + 1), uint16_t(k * 10), uint16_t(k), k * 186});
      record.resize(c.Stride, '\xEE');
      file += record;
    }
    PacketFileProblem problem{};
    const std::vector<MixRecord> mix = ReadMixFile(file, c.Length, problem);
    EXPECT_EQ(problem, PacketFileProblem::None);
    ASSERT_EQ(mix.size(), 3u);
    EXPECT_EQ(mix[2].AreaNumber, "3");
    EXPECT_EQ(mix[2].TotalMessages, 20);
    EXPECT_EQ(mix[2].FtiOffset, 372);
    // One byte too many means the size is no longer a multiple of the stride, such as 43 for
    // records of 14, and all three good records are withheld.
    EXPECT_TRUE(ReadMixFile(file + "x", c.Length, problem).empty());
    EXPECT_EQ(problem, PacketFileProblem::TornRecord);
  }

  bw::Fti f;
  f.From = "Ann Lee";
  f.MsgNum = 9;
  std::string record = bw::FtiBytes(f);
  record.resize(200, '\xEE');
  PacketFileProblem problem{};
  const std::vector<FtiRecord> fti = ReadFtiFile(record + record, 200, problem);
  EXPECT_EQ(problem, PacketFileProblem::None);
  ASSERT_EQ(fti.size(), 2u);
  EXPECT_EQ(fti[1].From, "Ann Lee");
  EXPECT_EQ(fti[1].Number, 9);
  // Length 0 means 186, and the file has 200 bytes: one record and 14 bytes over, so it counts as
  // torn. The same bytes are sound only with the length 200.
  EXPECT_TRUE(ReadFtiFile(record, 0, problem).empty());
  EXPECT_EQ(problem, PacketFileProblem::TornRecord);
}

TEST(BlueWaveRecords, PdqAndReqListsAreReadWhole) {
  bw::Pdq pdq;
  pdq.Keywords[0] = "KAVEL";
  pdq.Password = ShiftedText("secret", 10);
  pdq.PassType = PasswordDoor;
  pdq.Flags = PdqAreaChanges | PdqHotKeys;
  // The tag of 20 characters is as long as an INF area's 21-byte tag field can hold with its NUL,
  // so the longest tag is read back uncut.
  const std::string file = bw::PdqFile(pdq, {"GENERAL", "SYSOPS", std::string(20, 'T')});
  const PdqFile read = ReadPdqFile(file);
  EXPECT_EQ(read.Problem, PacketFileProblem::None);
  ExpectSame(read.Header, pdq);
  EXPECT_EQ(ShiftedText(read.Header.Password, -10), "secret");
  EXPECT_EQ(read.EchoTags, (std::vector<std::string>{"GENERAL", "SYSOPS", std::string(20, 'T')}));
  // A header with no tags after it is a valid file with an empty list, not a short one.
  EXPECT_EQ(ReadPdqFile(bw::PdqFile(pdq, {})).EchoTags.size(), 0u);
  EXPECT_EQ(ReadPdqFile(file + "GEN").Problem, PacketFileProblem::TornRecord);
  EXPECT_EQ(ReadPdqFile(file.substr(0, PdqHeaderSize - 1)).Problem, PacketFileProblem::ShortHeader);

  PacketFileProblem problem{};
  EXPECT_EQ(ReadReqFile(bw::ReqFile({"KAVEL.ZIP", "*.TXT"}), problem),
            (std::vector<std::string>{"KAVEL.ZIP", "*.TXT"}));
  EXPECT_EQ(problem, PacketFileProblem::None);
  // A REQ file has no header, so an empty one simply asks for nothing; an empty result is an error
  // only if problem says so.
  EXPECT_TRUE(ReadReqFile("", problem).empty());
  EXPECT_EQ(problem, PacketFileProblem::None);
  EXPECT_TRUE(ReadReqFile(bw::ReqFile({"KAVEL.ZIP"}) + "NEW", problem).empty());
  EXPECT_EQ(problem, PacketFileProblem::TornRecord);
}

// MultiMail stores its version 10 below each character, the documentation
// 10 above; passwords are 10 above.
TEST(BlueWaveRecords, ShiftedTextsReadEitherWay) {
  struct Case {
    std::string Stored, Shown;
  };
  // Both stored forms give the same text: 0x26 + 10 and 0x3A - 10 are both 0x30, the character 0.
  // The reader has to tell from the bytes which way they were shifted.
  for (const Case& c : {Case{"\x26\x24\x2B\x28", "0.52"}, Case{"\x3A\x38\x3F\x3C", "0.52"},
                        Case{"", ""}})
    EXPECT_EQ(ReaderVersionText(c.Stored), c.Shown) << c.Shown;
  EXPECT_EQ(ShiftedText("Pass", 10), "Zk}}");
  // The shift works on bytes and wraps: 0xF8 + 10 is 258, stored as 0x02, and taking 10 away gives
  // 0xF8 again. No character may be clamped or skipped, or the way back would fail.
  EXPECT_EQ(ShiftedText(ShiftedText("\xF8\x01z", 10), -10), "\xF8\x01z");
}

TEST(BlueWaveRecords, FtiDatesAreTheFidoNetForm) {
  struct Case {
    int Year, Month, Day, Hour, Minute, Second;
    const char* Text;
  };
  // The year keeps two digits, so 2000 gives 00, and two spaces stand between date and time.
  // Single-digit days and hours need their leading zero, or the fixed length checked below is
  // lost.
  for (const Case& c : {Case{2027, 1, 4, 9, 15, 0, "04 Jan 27  09:15:00"},
                        Case{1999, 12, 31, 23, 59, 59, "31 Dec 99  23:59:59"},
                        Case{2000, 2, 29, 0, 0, 0, "29 Feb 00  00:00:00"}}) {
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so 2027 is stored as 127 and January as 0.
    t.tm_year = c.Year - 1900;
    t.tm_mon = c.Month - 1;
    t.tm_mday = c.Day;
    t.tm_hour = c.Hour;
    t.tm_min = c.Minute;
    t.tm_sec = c.Second;
    EXPECT_EQ(FtiDateText(t), c.Text);
    // The text has 9 + 2 + 8 = 19 characters, which with the NUL exactly fills the FTI's 20-byte
    // date field.
    EXPECT_EQ(FtiDateText(t).size(), BlueWaveDateLength);
  }
}

}  // namespace
}  // namespace kavel
