#include "door/line/telnet_codec.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kavel {
namespace {

using namespace std::string_literals;

std::string Cmd(uint8_t verb, uint8_t option) {
  return std::string{'\xff', static_cast<char>(verb), static_cast<char>(option)};
}
const std::string Iac = "\xff";

struct Decoded {
  std::string data, answers;
};

// A codec after the door's offers, with nothing answered yet.
struct Codec {
  TelnetState state;
  TelnetCodec codec{state};
  std::string offers;
  Codec() { codec.Start(offers); }
  Decoded Decode(std::string_view in, TelnetInput kind = TelnetInput::Keys) {
    Decoded d;
    codec.Decode(in, kind, d.data, d.answers);
    return d;
  }
  std::string Encode(std::string_view in) {
    std::string out;
    codec.Encode(in, out);
    return out;
  }
  // The caller's side takes every offer.
  void AcceptAll() {
    Decode(Cmd(telnet::Do, telnet::Echo) + Cmd(telnet::Do, telnet::SuppressGoAhead) +
           Cmd(telnet::Do, telnet::Binary) + Cmd(telnet::Will, telnet::Binary));
  }
};

TEST(TelnetCodecTest, TheDoorOffersEchoAndGoAheadAndAsksForBinaryOnce) {
  Codec c;
  EXPECT_EQ(c.offers, Cmd(telnet::Will, 1) + Cmd(telnet::Will, 3) + Cmd(telnet::Will, 0) + Cmd(telnet::Do, 0));
  std::string again;
  c.codec.Start(again);
  EXPECT_EQ(again, "");
  // Acceptances of offers are not answered again.
  Decoded d = c.Decode(Cmd(telnet::Do, 1) + Cmd(telnet::Do, 3) + Cmd(telnet::Do, 0) + Cmd(telnet::Will, 0));
  EXPECT_EQ(d.answers, "");
  EXPECT_TRUE(c.codec.Echoing());
  EXPECT_TRUE(c.codec.OurBinary());
  EXPECT_TRUE(c.codec.PeerBinary());
}

// The caller's bytes against a codec whose offers are unanswered (NVT
// both ways), read as keys unless a case says otherwise. A generated
// input stands for the floods.
TEST(TelnetCodecTest, CallersBytesBecomeKeysAndAnswers) {
  struct Case {
    const char* name;
    std::function<std::string()> input;
    std::string data, answers;
    TelnetInput kind = TelnetInput::Keys;
  } cases[] = {
      {"plain text and escape sequences", [] { return "Hello 123\x1b[A\x01"s; }, "Hello 123\x1b[A\x01", ""},
      {"IAC IAC is one FFh", [] { return "a\xff\xff" "b\xff\xff\xff\xff"s; }, "a\xff" "b\xff\xff", ""},
      {"CR NUL and CR LF are one CR", [] { return "a\r\0b\r\nc\r\r\n\n"s; }, "a\rb\rc\r\r\n", ""},
      {"a program's data keeps CR LF; CR NUL is a CR", [] { return "a\r\0b\r\nc\r\r\0"s; }, "a\rb\r\nc\r\r", "",
       TelnetInput::Data},
      {"commands are no keys", [] { return "x\xff\xf1y\xff\xf9z\xff\xf6\xff\xf2\xff\xf3\xff\xf4\xff\xf0."s; }, "xyz.",
       ""},
      {"unknown options are refused once per side",
       [] { return Cmd(telnet::Will, 24) + Cmd(telnet::Will, 24) + Cmd(telnet::Do, 31) + Cmd(telnet::Do, 31) +
                   Cmd(telnet::Do, 24) + Cmd(telnet::Will, 200) + "k"; },
       "k", Cmd(telnet::Dont, 24) + Cmd(telnet::Wont, 31) + Cmd(telnet::Wont, 24) + Cmd(telnet::Dont, 200)},
      {"the caller's offer to echo is refused, going ahead too",
       [] { return Cmd(telnet::Will, telnet::Echo) + Cmd(telnet::Will, telnet::SuppressGoAhead); }, "",
       Cmd(telnet::Dont, telnet::Echo) + Cmd(telnet::Do, telnet::SuppressGoAhead)},
      {"a refusal is not answered",
       [] { return Cmd(telnet::Wont, 24) + Cmd(telnet::Dont, 31) + Cmd(telnet::Dont, telnet::Echo); }, "", ""},
      {"every timing mark gets its refusal",
       [] { return Cmd(telnet::Do, telnet::TimingMark) + Cmd(telnet::Do, telnet::TimingMark); }, "",
       Cmd(telnet::Wont, 6) + Cmd(telnet::Wont, 6)},
      {"a subnegotiation is skipped, its IAC IAC too",
       [] { return "a\xff\xfa\x18\x00xterm\xff\xff\r\n\xff\xf0" "b"s; }, "ab", ""},
      {"a subnegotiation cut off by a command ends there",
       [] { return "\xff\xfa\x1f\x00\x50q"s + Cmd(telnet::Will, 24) + "z"; }, "z", Cmd(telnet::Dont, 24)},
      {"a subnegotiation that never ends is skipped to the end",
       [] { return "\xff\xfa\x18"s + std::string(1 << 20, 'G'); }, "", ""},
      {"a subnegotiation of a megabyte ends with IAC SE",
       [] { return "\xff\xfa\x18"s + std::string(1 << 20, '\x10') + "\xff\xf0ok"; }, "ok", ""},
      {"a flood of IAC IAC is data, nothing else",
       [] { return std::string(200000, '\xff'); }, std::string(100000, '\xff'), ""},
      {"a flood of commands gives nothing",
       [] {
         std::string s;
         for (int i = 0; i < 50000; ++i) s += "\xff\xf1\xff\xf9";
         return s;
       },
       "", ""},
      {"endless requests for one option are answered once",
       [] {
         std::string s;
         for (int i = 0; i < 20000; ++i) s += Cmd(telnet::Do, 99) + Cmd(telnet::Will, 99);
         return s;
       },
       "", Cmd(telnet::Wont, 99) + Cmd(telnet::Dont, 99)},
      {"a close in the middle of a command leaves no key",
       [] { return "ab\xff"s; }, "ab", ""},
      {"a close after the verb leaves no key", [] { return "ab\xff\xfd"s; }, "ab", ""},
      {"a close inside a subnegotiation leaves no key", [] { return "ab\xff\xfa\x18\x01\xff"s; }, "ab", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Codec c;
    Decoded d = c.Decode(k.input(), k.kind);
    EXPECT_EQ(d.data, k.data);
    EXPECT_EQ(d.answers, k.answers);
  }
}

// Where the line splits the stream must not matter: byte by byte, and at
// every point in two, the result is the same as in one piece.
TEST(TelnetCodecTest, ASplitAnywhereGivesTheSameResult) {
  const std::string stream = "A\r\0B\r\n\xff\xff" "C"s + Cmd(telnet::Do, 24) + "\xff\xfa\x18\x01\xff\xff\xff\xf0" "D" +
                             Cmd(telnet::Dont, telnet::Echo) + "\xff\xf1\r" + Cmd(telnet::Do, telnet::Echo) + "\nE\r";
  Codec whole;
  const Decoded expected = whole.Decode(stream);
  EXPECT_EQ(expected.data, "A\rB\r\xff" "CD\rE\r");
  // The refusal of the door's offer to echo is taken silently; asked again,
  // the door echoes.
  EXPECT_EQ(expected.answers, Cmd(telnet::Wont, 24) + Cmd(telnet::Will, telnet::Echo));
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    Codec c;
    Decoded a = c.Decode(stream.substr(0, cut));
    Decoded b = c.Decode(stream.substr(cut));
    EXPECT_EQ(a.data + b.data, expected.data) << cut;
    EXPECT_EQ(a.answers + b.answers, expected.answers) << cut;
  }
  Codec bytewise;
  Decoded all;
  for (char ch : stream) {
    Decoded d = bytewise.Decode(std::string(1, ch));
    all.data += d.data;
    all.answers += d.answers;
  }
  EXPECT_EQ(all.data, expected.data);
  EXPECT_EQ(all.answers, expected.answers);
}

// Two sides that keep switching an option cannot keep the door answering;
// switching off is always done, so both end in plain telnet.
TEST(TelnetCodecTest, EndlessSwitchingOfAnOptionEndsInPlainTelnet) {
  Codec c;
  c.AcceptAll();
  std::string flips;
  for (int i = 0; i < 10000; ++i)
    flips += Cmd(telnet::Dont, telnet::Binary) + Cmd(telnet::Do, telnet::Binary) + Cmd(telnet::Wont, telnet::Binary) +
             Cmd(telnet::Will, telnet::Binary);
  Decoded d = c.Decode(flips + Cmd(telnet::Dont, telnet::Binary) + Cmd(telnet::Wont, telnet::Binary));
  EXPECT_LE(d.answers.size(), 2u * 2 * 8 * 3);
  EXPECT_FALSE(c.codec.OurBinary());
  EXPECT_FALSE(c.codec.PeerBinary());
  EXPECT_EQ(c.Encode("\r"), "\r");
  EXPECT_EQ(c.Encode("x"), "\0x"s);
}

TEST(TelnetCodecTest, BinaryTakesEffectPerDirection) {
  Codec nvt;
  EXPECT_EQ(nvt.Encode("a\xff" "b\rc\r\nd\r"), "a\xff\xff" "b\r\0c\r\nd\r"s);
  // A CR's NUL goes with the next byte, not before an LF: byte by byte as
  // in one piece.
  EXPECT_EQ(nvt.Encode("\r"), "\0\r"s);
  std::string pieces;
  for (const char* piece : {"\n", "\r", "\r", "\xff"}) pieces += nvt.Encode(piece);
  EXPECT_EQ(pieces, "\n\r\0\r\0\xff\xff"s);
  EXPECT_EQ(nvt.Decode("a\r\0b\r\nc\xff\xff"s, TelnetInput::Data).data, "a\rb\r\nc\xff");

  Codec binary;
  binary.AcceptAll();
  EXPECT_EQ(binary.Encode("a\xff" "b\rc\r\nd\r"), "a\xff\xff" "b\rc\r\nd\r");
  EXPECT_EQ(binary.Decode("a\r\0b\r\nc\xff\xff"s, TelnetInput::Data).data, "a\r\0b\r\nc\xff"s);
  // Keys are keys in either mode.
  EXPECT_EQ(binary.Decode("y\r\0n\r\n"s).data, "y\rn\r");

  // Only the door's side binary: its output is raw, the caller's bytes
  // are still NVT.
  Codec half;
  half.Decode(Cmd(telnet::Do, telnet::Binary) + Cmd(telnet::Wont, telnet::Binary));
  EXPECT_TRUE(half.codec.OurBinary());
  EXPECT_FALSE(half.codec.PeerBinary());
  EXPECT_EQ(half.Encode("\r"), "\r");
  EXPECT_EQ(half.Decode("\r\0"s, TelnetInput::Data).data, "\r");
}

// The door's bytes and the answers to the caller share one line: in NVT
// an answer never comes between a CR and its NUL.
TEST(TelnetCodecTest, AnswersKeepTheCrNulPairWhole) {
  struct Step {
    bool door;  // the door's bytes (Encode); else the caller's (Decode)
    std::string bytes;
  };
  const std::string tm = Cmd(telnet::Wont, telnet::TimingMark);
  struct Case {
    const char* name;
    bool binary;
    std::vector<Step> steps;
    std::string line;
  } cases[] = {
      {"an answer after a CR goes after its NUL", false,
       {{true, "A\r"}, {false, Cmd(telnet::Do, telnet::TimingMark)}, {true, "B"}}, "A\r\0"s + tm + "B"},
      {"a CR LF cut by an answer is CR NUL, answer, LF", false,
       {{true, "\r"}, {false, Cmd(telnet::Will, 24)}, {true, "\n"}}, "\r\0"s + Cmd(telnet::Dont, 24) + "\n"},
      {"two answers after a CR: one NUL before both", false,
       {{true, "x\r"}, {false, Cmd(telnet::Do, 6) + Cmd(telnet::Do, 6)}, {true, "\r"}, {true, "y"}},
       "x\r\0"s + tm + tm + "\r\0y"s},
      {"keys without an answer leave the CR waiting for its LF", false,
       {{true, "\r"}, {false, "k" + Cmd(telnet::Dont, 31)}, {true, "\n"}}, "\r\n"},
      {"an answer after other bytes adds no NUL", false,
       {{true, "A"}, {false, Cmd(telnet::Do, 6)}, {true, "\r\n"}}, "A"s + tm + "\r\n"},
      {"in binary a CR has no NUL, answered or not", true,
       {{true, "A\r"}, {false, Cmd(telnet::Do, 6)}, {true, "B"}}, "A\r"s + tm + "B"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Codec c;
    if (k.binary) c.AcceptAll();
    std::string line, keys;
    for (const Step& step : k.steps) {
      if (step.door) c.codec.Encode(step.bytes, line);
      else c.codec.Decode(step.bytes, TelnetInput::Keys, keys, line);
    }
    EXPECT_EQ(line, k.line);
  }
}

TEST(TelnetCodecTest, ACallerThatRefusesTheOffersGetsNoAnswer) {
  Codec c;
  Decoded d = c.Decode(Cmd(telnet::Dont, telnet::Echo) + Cmd(telnet::Dont, telnet::SuppressGoAhead) +
                       Cmd(telnet::Dont, telnet::Binary) + Cmd(telnet::Wont, telnet::Binary));
  EXPECT_EQ(d.answers, "");
  EXPECT_FALSE(c.codec.Echoing());
  // Asked again later, the door takes up what it offered.
  d = c.Decode(Cmd(telnet::Do, telnet::Echo));
  EXPECT_EQ(d.answers, Cmd(telnet::Will, telnet::Echo));
  EXPECT_TRUE(c.codec.Echoing());
}

}  // namespace
}  // namespace kavel
