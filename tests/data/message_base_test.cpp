#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <ctime>
#include <string>
#include <vector>

#include "door/data/message_base.h"
#include "door/data/message_text.h"
#include "door/records/bytes.h"
#include "fixtures/lib/records.h"
#include "platform/dos.h"
#include "tests/support/msg_board.h"

namespace kavel {
namespace {

using test::MsgBoard;

// Gives a view into the string, not a copy. A temporary such as Record(ctl, 3) lives until the end
// of the full expression, so it may be decoded in the same statement, but the pointer must not be
// kept.
const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Slot 0 is the control record, so in a base numbered from 0 message n is in slot n. A file cut
// short gives a shorter string, and substr throws when the slot starts past the end, so callers
// assert the file size first.
std::string Record(const std::string& file, size_t index) {
  return file.substr(index * MessageHeaderSize, MessageHeaderSize);
}

TEST(TextLocation, FileNumberAndMarkerDigit) {
  // Ten messages share a file: its number is (number - 1) / 10 + 1 and the digit is (number - 1) %
  // 10. For 520 that is 519, giving file 52 and digit 9; 521 starts file 53 at digit 0.
  struct Case {
    uint16_t number;
    const char* file;
    char digit;
  } cases[] = {
      {1, "GTMSGS\\00001.MES", '0'},   {10, "GTMSGS\\00001.MES", '9'},
      {11, "GTMSGS\\00002.MES", '0'},  {520, "GTMSGS\\00052.MES", '9'},
      {521, "GTMSGS\\00053.MES", '0'}, {65535, "GTMSGS\\06554.MES", '4'},
  };
  for (const Case& c : cases) {
    TextLocation loc = LocateText(c.number);
    EXPECT_EQ(loc.File, c.file) << c.number;
    // The hex escape ends before the S, which is no hex digit, so the marker begins with the
    // single byte 0x18.
    EXPECT_EQ(loc.Marker, std::string("\x18SOM") + c.digit) << c.number;
    EXPECT_EQ(loc.File, fixture::MessageTextFile(c.number));
    EXPECT_EQ(loc.Marker, fixture::MessageMarker(c.number));
  }
}

class MessageBaseTest : public ::testing::Test {
 protected:
  MsgBoard b;
};

TEST_F(MessageBaseTest, LowAndHighComeFromRecordZeroAndTheSize) {
  auto& c = b.board.AddConference(1, "General");
  c.BaseNumber = 500;
  // Record 0 stands for 500 itself, so the 19 messages are 501 to 519. NextNumber() is evaluated
  // before AddMessage runs and gives the number the message is about to get, which lets the read
  // of 510 prove that the right record came back.
  for (int i = 0; i < 19; ++i)
    c.AddMessage("Ann Lee", "All", "Subject " + std::to_string(c.NextNumber()));
  b.Write();
  Conference& conf = b.Enter(1);
  OpenConferenceBase(b.ctx, conf);
  EXPECT_EQ(conf.Low, 500);
  EXPECT_EQ(conf.High, 519);

  MessageHeader h;
  ReadHeader(b.ctx, conf, 510, h);
  EXPECT_EQ(h.Number, 510);
  EXPECT_EQ(h.Subject, "Subject 510");

  std::vector<std::string> lines = {"A new one."};
  MessageHeader post;
  post.From = "John Doe";
  // The append numbers the message one above the highest and raises conf.High too, so the
  // conference needs no second open.
  EXPECT_EQ(AppendMessage(b.ctx, conf, post, lines, 0), 520);
  EXPECT_EQ(conf.High, 520);
}

TEST_F(MessageBaseTest, AFreshDirectoryGetsABaseWithItsControlRecord) {
  auto& c = b.board.AddConference(1, "General");
  // Without a written base the open finds no MESSAGE.CTL and has to create it.
  c.WriteBase = false;
  b.Write();
  Conference& conf = b.Enter(1);
  std::tm today{};
  std::time_t now = std::time(nullptr);
  localtime_r(&now, &today);

  OpenConferenceBase(b.ctx, conf);

  EXPECT_EQ(conf.Low, 0);
  EXPECT_EQ(conf.High, 0);
  EXPECT_TRUE(dos::DirectoryExists(c.Dir + "\\GTMSGS"));
  std::string ctl = b.File(c.Dir + "\\MESSAGE.CTL");
  // Stops the test on a short file, since the decoder gets a bare pointer that doesn't say how
  // many bytes lie behind it.
  ASSERT_EQ(ctl.size(), MessageHeaderSize);
  MessageHeader h;
  DecodeMessageHeader(Bytes(ctl), h);
  EXPECT_EQ(h.Number, 0);
  EXPECT_EQ(h.To, "SYS CTL");
  EXPECT_EQ(h.From, "");
  EXPECT_EQ(h.Date, HostDateText(today));
  EXPECT_EQ(h.DayOfWeek, DayOfWeek(h.Date));
  // The minute can change between the open and a check, so the length alone is compared.
  EXPECT_EQ(h.Time.size(), 5u);
  EXPECT_NE(b.Log().find("Creating [" + c.Dir + "\\MESSAGE.CTL]"), std::string::npos) << b.Log();

  // The first message of the new base is number 1, in 00001.MES.
  MessageHeader post;
  EXPECT_EQ(AppendMessage(b.ctx, conf, post, {"Hello"}, 0), 1);
  EXPECT_EQ(b.File(c.Dir + "\\GTMSGS\\00001.MES"), "\x18SOM0\r\nHello\r\n");
}

TEST_F(MessageBaseTest, AnEmptyBaseFailsOnItsFirstRead) {
  auto& c = b.board.AddConference(1, "General");
  c.WriteBase = false;
  b.Write();
  // The file exists but is empty, which differs from a missing one: no control record is made, and
  // reading record 0 fails.
  test::WriteFile(b.Native(c.Dir + "\\MESSAGE.CTL"), "");
  Conference& conf = b.Enter(1);
  test::ExpectFatal(b, [&] { OpenConferenceBase(b.ctx, conf); },
                    "I/O error [30] on file [" + c.Dir + "\\MESSAGE.CTL]");
}

TEST_F(MessageBaseTest, AHeaderPastTheEndIsFatal) {
  auto& c = b.board.AddConference(1, "General");
  c.AddMessage("Ann Lee", "All", "Only");
  b.Write();
  Conference& conf = b.Enter(1);
  MessageHeader h;
  // One message means slots 0 and 1, so slot 2 would start exactly at the end of the file.
  test::ExpectFatal(b, [&] { ReadHeader(b.ctx, conf, 2, h); },
                    "I/O error [30] on file [" + c.Dir + "\\MESSAGE.CTL]");
}

TEST_F(MessageBaseTest, AppendWritesHeaderMarkerTextAndTheReplyLink) {
  auto& c = b.board.AddConference(1, "General");
  // Nine messages take digits 0 to 8 of 00001.MES, so the tenth goes to the end of that file with
  // digit 9 instead of starting a new one.
  for (int i = 0; i < 9; ++i) c.AddMessage("Ann Lee", "All", "Old").Lines = {"old text"};
  c.Messages[2].Replies[0] = 5;  // message 3 has one reply already
  b.Write();
  Conference& conf = b.Enter(1);
  OpenConferenceBase(b.ctx, conf);

  MessageHeader post;
  post.From = "John Doe";
  post.To = "Ann Lee";
  post.Subject = "Re: Old";
  post.Date = "12-25-03";
  post.Time = "14:30";
  post.DayOfWeek = DayOfWeek(post.Date);
  post.ReplyTo = 3;
  bool linked = false;
  uint16_t n = AppendMessage(b.ctx, conf, post, {";rep:123,0", "Thanks.", "", "---"}, 3, &linked);
  EXPECT_EQ(n, 10);
  EXPECT_TRUE(linked);

  std::string ctl = b.File(c.Dir + "\\MESSAGE.CTL");
  ASSERT_EQ(ctl.size(), 11u * MessageHeaderSize);
  uint8_t expected[MessageHeaderSize] = {};
  // The append chose the number, so it is filled in here before encoding what record 10 has to
  // hold byte for byte.
  post.Number = 10;
  EncodeMessageHeader(post, expected);
  EXPECT_EQ(Record(ctl, 10), std::string(reinterpret_cast<char*>(expected), MessageHeaderSize));
  MessageHeader ref;
  DecodeMessageHeader(Bytes(Record(ctl, 3)), ref);
  EXPECT_EQ(ref.Replies[0], 5);
  // The first reply slot was taken, so the new number goes into the next free one.
  EXPECT_EQ(ref.Replies[1], 10);
  EXPECT_EQ(ref.Replies[2], 0);

  std::string text = b.File(c.Dir + "\\GTMSGS\\00001.MES");
  std::string tail = "\x18SOM9\r\n;rep:123,0\r\nThanks.\r\n\r\n---\r\n";
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  // find() returns the first match, so finding it at the start of the tail proves that the marker
  // was written once.
  EXPECT_EQ(text.find("\x18SOM9"), text.size() - tail.size());
}

// A post is counted where it is written: once header and text are both
// in the base, and not when the text could not be written whole (a full
// disk, here a file-size limit in a child process, or a text file that
// cannot be made) and the run ends; the header is then not written.
TEST_F(MessageBaseTest, APostIsCountedOnceHeaderAndTextAreWritten) {
  struct Case {
    const char* what;
    rlim_t limit;     // bytes any file may hold; 0: no limit
    bool blockText;   // a directory where the text file would be
    int exitCode;     // the count, + 100 when the run ended
  };
  const std::vector<Case> cases = {
      {"room for all", 0, false, 1},
      {"the disk fills during the text", 1500, false, 100},
      {"no text file can be made", 0, true, 100},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    MsgBoard board;
    auto& c = board.board.AddConference(1, "General");
    for (int i = 0; i < 10; ++i) c.AddMessage("Ann Lee", "All", "Old").Lines = {"old text"};
    board.Write();
    if (k.blockText) std::filesystem::create_directories(board.Native(c.Dir + "\\GTMSGS\\00002.MES"));
    Conference& conf = board.Enter(1);
    OpenConferenceBase(board.ctx, conf);
    pid_t pid = fork();
    if (pid == 0) {
      signal(SIGXFSZ, SIG_IGN);
      if (k.limit != 0) {
        rlimit limit{k.limit, k.limit};
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      uint16_t posted = 0;
      MessageHeader post;
      post.From = "John Doe";
      post.Subject = "Long";
      try {
        AppendMessage(board.ctx, conf, post, std::vector<std::string>(100, std::string(60, 'x')), 0, nullptr,
                      &posted);
      } catch (const FatalErrorRaised&) {
        _exit(100 + posted);
      }
      _exit(posted);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), k.exitCode);
    // No header without its text: one only when the text was written.
    EXPECT_EQ(board.File(c.Dir + "\\MESSAGE.CTL").size(), (k.exitCode == 1 ? 12u : 11u) * MessageHeaderSize);
  }
}

TEST_F(MessageBaseTest, AFourthReplyAndAnOutOfRangeReferenceLeaveTheLinks) {
  auto& c = b.board.AddConference(1, "General");
  c.BaseNumber = 20;
  for (int i = 0; i < 3; ++i) c.AddMessage("Ann Lee", "All", "Old");
  // With base number 20 this is message 21, and these lines fill all three of its reply slots.
  c.Messages[0].Replies[0] = 30;
  c.Messages[0].Replies[1] = 31;
  c.Messages[0].Replies[2] = 32;
  b.Write();
  Conference& conf = b.Enter(1);
  std::string before = b.File(c.Dir + "\\MESSAGE.CTL");

  // 21 has no free slot, 20 is the number of the control record, 5 lies below the base and 99
  // above it. The four appends raise the highest number from 23 to 27, so 99 stays out of range
  // throughout.
  struct Case {
    uint16_t reference;
  } cases[] = {{21}, {20}, {5}, {99}};
  for (const Case& k : cases) {
    MessageHeader post;
    // Starts as true, so the check below also proves that AppendMessage sets the flag when it
    // links nothing.
    bool linked = true;
    AppendMessage(b.ctx, conf, post, {"x"}, k.reference, &linked);
    EXPECT_FALSE(linked) << k.reference;
  }
  std::string after = b.File(c.Dir + "\\MESSAGE.CTL");
  // A message is stored even when its link can't be made: the old records keep their bytes and
  // four new ones follow.
  EXPECT_EQ(after.substr(0, before.size()), before);
  EXPECT_EQ(after.size(), before.size() + 4 * MessageHeaderSize);
}

TEST_F(MessageBaseTest, ATornLastRecordIsOverwrittenNotFollowed) {
  auto& c = b.board.AddConference(1, "General");
  c.AddMessage("Ann Lee", "All", "One");
  b.Write();
  std::string path = b.Native(c.Dir + "\\MESSAGE.CTL");
  // Two whole records and 40 stray bytes. The count goes by whole records, so the next number is 2
  // and its record starts where the stray bytes do, which leaves exactly three records.
  test::WriteFile(path, test::ReadFile(path) + std::string(40, 'X'));
  Conference& conf = b.Enter(1);
  MessageHeader post;
  post.Subject = "Two";
  EXPECT_EQ(AppendMessage(b.ctx, conf, post, {"x"}, 0), 2);
  std::string ctl = test::ReadFile(path);
  ASSERT_EQ(ctl.size(), 3u * MessageHeaderSize);
  MessageHeader h;
  DecodeMessageHeader(Bytes(Record(ctl, 2)), h);
  EXPECT_EQ(h.Number, 2);
  EXPECT_EQ(h.Subject, "Two");
}

// Reading texts forward through a base of 25 messages in three files.
TEST_F(MessageBaseTest, TheForwardReaderFindsEveryTextInOrder) {
  auto& c = b.board.AddConference(1, "General");
  for (int i = 1; i <= 25; ++i) {
    auto& m = c.AddMessage("Ann Lee", "All", "S");
    m.Lines = {"Text of " + std::to_string(i), ";hidden", "---"};
    if (i == 4) m.Lines.clear();  // a message whose text is empty
  }
  b.Write();
  Conference& conf = b.Enter(1);
  MessageTextReader reader;
  std::vector<std::string> lines;
  for (uint16_t n = 1; n <= 25; ++n) {
    ASSERT_TRUE(ReadMessageText(b.ctx, reader, conf, n, lines)) << n;
    // An empty text counts as found: the call returns true with no lines, whereas a missing marker
    // gives false.
    if (n == 4) {
      EXPECT_TRUE(lines.empty());
    } else {
      EXPECT_EQ(lines, (std::vector<std::string>{"Text of " + std::to_string(n), ";hidden", "---"}))
          << n;
    }
    EXPECT_EQ(reader.OpenPath, c.Dir + "\\" + LocateText(n).File);
  }
  // Going back reopens the file.
  ASSERT_TRUE(ReadMessageText(b.ctx, reader, conf, 12, lines));
  EXPECT_EQ(lines.front(), "Text of 12");
  // 11 is in the same file as 12 but before it, so this step goes back within one file, where the
  // step before changed files.
  ASSERT_TRUE(ReadMessageText(b.ctx, reader, conf, 11, lines));
  EXPECT_EQ(lines.front(), "Text of 11");
  CloseMessageText(b.ctx, reader);
  EXPECT_FALSE(reader.File.IsOpen());
}

TEST_F(MessageBaseTest, MissingTextsAndMarkers) {
  auto& c = b.board.AddConference(1, "General");
  c.WriteBase = false;
  b.Write();
  // Markers for digits 0, 1 and 3 in 00001.MES; 00002.MES ends in a marker.
  test::WriteFile(b.Native(c.Dir + "\\GTMSGS\\00001.MES"),
                  "\x18SOM0\r\nzero\r\n\x18SOM1\r\none\r\n\x18SOM3\r\nthree\r\n");
  test::WriteFile(b.Native(c.Dir + "\\GTMSGS\\00002.MES"), "\x18SOM0\r\nten\r\n\x18SOM1\r\n");
  Conference& conf = b.Enter(1);
  MessageTextReader reader;
  std::vector<std::string> lines;

  // One reader goes through the cases, so their order matters: 4 has to be found after the search
  // for 3 ran into its marker. A failed call must also empty lines, as 5 shows right after the
  // text of 4.
  struct Case {
    uint16_t number;
    bool found;
    std::vector<std::string> text;
  } cases[] = {
      {3, false, {}},         // digit 2: stops at the marker with digit 3
      {4, true, {"three"}},   // the marker it stopped at is not lost
      {5, false, {}},         // end of the file
      {11, true, {"ten"}},
      {12, false, {}},        // a marker as the last line
      {25, false, {}},        // no such file
  };
  for (const Case& k : cases) {
    EXPECT_EQ(ReadMessageText(b.ctx, reader, conf, k.number, lines), k.found) << k.number;
    EXPECT_EQ(lines, k.text) << k.number;
  }
  CloseMessageText(b.ctx, reader);
}

TEST_F(MessageBaseTest, AReaderAtTheEndSeesTextAppendedMeanwhile) {
  auto& c = b.board.AddConference(1, "General");
  c.AddMessage("Ann Lee", "All", "S").Lines = {"first"};
  b.Write();
  Conference& conf = b.Enter(1);
  MessageTextReader reader;
  std::vector<std::string> lines;
  ASSERT_TRUE(ReadMessageText(b.ctx, reader, conf, 1, lines));

  // The append works on a copy, so the new High stays in poster and conf is not told of message 2.
  Conference poster = conf;
  MessageHeader post;
  AppendMessage(b.ctx, poster, post, {"second"}, 0);
  // The end of the file met earlier must not stick: message 2 is in the same file, and the reader
  // has to look again for what was added since.
  ASSERT_TRUE(ReadMessageText(b.ctx, reader, conf, 2, lines));
  EXPECT_EQ(lines, std::vector<std::string>{"second"});
  CloseMessageText(b.ctx, reader);
}

// Posts of an upload make the text file three files on, outside the lock,
// once they have seen another node post into the base, also those that
// find the base as they left it; a node posting alone makes none ahead.
TEST_F(MessageBaseTest, TextFilesAreMadeAheadOnceAnotherNodeWasSeenPosting) {
  struct Case {
    const char* what;
    bool otherPostsFirst;  // message 11, while this upload's first post is under way
  } cases[] = {{"alone", false}, {"after another node's post", true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    MsgBoard board;
    auto& c = board.board.AddConference(1, "General");
    for (int i = 0; i < 10; ++i) c.AddMessage("Ann Lee", "All", "Old");
    board.Write();
    Conference& conf = board.Enter(1);
    Conference other = conf;
    // Through message 22, the second of file 3: the post there finds the
    // lock free and the base as it opened it.
    BasePosting posting;
    for (uint16_t number = k.otherPostsFirst ? 12 : 11; number <= 22; ++number) {
      DataFile base;
      OpenBaseToPost(board.ctx, conf, base);
      MessageHeader post;
      if (number == 12 && k.otherPostsFirst) {
        ASSERT_EQ(AppendMessage(board.ctx, other, post, {"theirs"}, 0), 11);
      }
      ASSERT_EQ(AppendMessage(board.ctx, conf, base, post, {"mine"}, 0, nullptr, nullptr, &posting), number);
    }
    EXPECT_EQ(posting.OthersSeen, k.otherPostsFirst);
    for (uint16_t number : {41, 51}) {  // files 5 and 6, made by the posts of 12 and 22
      const std::string file = board.Native(c.Dir + "\\" + LocateText(number).File);
      EXPECT_EQ(std::filesystem::exists(file), k.otherPostsFirst) << file;
      if (k.otherPostsFirst) {
        EXPECT_EQ(std::filesystem::file_size(file), 0u) << file;
      }
    }
  }
}

// What a post finds at the end of its text file: texts that no header
// points at (a post cut short between its text and its header) are cut
// off, and the log says so; the rest of the file stays as it is.
TEST_F(MessageBaseTest, APostCutsOffTextsWithoutAHeaderBeforeItWritesItsOwn) {
  const std::string two = "\x18SOM0\r\none\r\n\x18SOM1\r\ntwo\r\n";  // messages 1 and 2
  const std::string longLine = std::string(4090, 'x') + "\r\n";
  struct Case {
    const char* what;
    int messages;             // in the base before the post
    std::string file;         // the text file the post goes to
    std::string kept;         // what of it stays before the new text
    bool logged;
  };
  const std::vector<Case> cases = {
      {"nothing to cut", 2, two, two, false},
      {"a text without its header", 2, two + "\x18SOM2\r\n;rep:1,0\r\nhalf a li", two, true},
      {"two of them", 2, two + "\x18SOM2\r\nwhole\r\n\x18SOM3\r\nmore\r\n", two, true},
      {"a marker cut short", 2, two + "\x18SO", two, true},
      {"a marker cut short before its LF", 2, two + "\x18SOM2\r", two, true},
      {"a closing Ctrl-Z", 2, two + "\x1A", two, false},
      {"a line of the last text that begins with 0x18", 2, two + "\x18 not a marker\r\n",
       two + "\x18 not a marker\r\n", false},
      {"the last text ends inside a line", 2, "\x18SOM0\r\none\r\n\x18SOM1\r\ntwo",
       "\x18SOM0\r\none\r\n\x18SOM1\r\ntwo\r\n", false},
      {"a marker across two reads of the file", 2, two + longLine + "\x18SOM2\r\n" + longLine,
       two + longLine, true},
      {"a text without its header in a file of its own", 10, "\x18SOM0\r\norphan\r\n", "", true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    MsgBoard board;
    auto& c = board.board.AddConference(1, "General");
    for (int i = 0; i < k.messages; ++i) c.AddMessage("Ann Lee", "All", "Old");
    board.Write();
    const uint16_t number = static_cast<uint16_t>(k.messages + 1);
    const std::string file = board.Native(c.Dir + "\\" + LocateText(number).File);
    test::WriteFile(file, k.file);
    Conference& conf = board.Enter(1);
    OpenConferenceBase(board.ctx, conf);
    MessageHeader post;
    ASSERT_EQ(AppendMessage(board.ctx, conf, post, {"new"}, 0), number);
    EXPECT_EQ(test::ReadFile(file), k.kept + LocateText(number).Marker + "\r\nnew\r\n");
    const bool logged = board.Log().find("Removed the text of a post cut short from [" + c.Dir + "\\" +
                                         LocateText(number).File + "]") != std::string::npos;
    EXPECT_EQ(logged, k.logged) << board.Log();
  }
}

// A scan that read the last message's text up to the marker of a post
// with no header yet does not go on into what it read: the next post cuts
// that text off and writes its own in its place.
TEST_F(MessageBaseTest, AScanDoesNotReadOnPastTheLastHeader) {
  auto& c = b.board.AddConference(1, "General");
  c.AddMessage("Ann Lee", "All", "One").Lines = {"one"};
  c.AddMessage("Ann Lee", "All", "Two").Lines = {"two"};
  b.Write();
  const std::string file = b.Native(c.Dir + "\\GTMSGS\\00001.MES");
  test::WriteFile(file, test::ReadFile(file) + "\x18SOM2\r\nstale, of a post cut short\r\n");
  Conference& conf = b.Enter(1);
  OpenConferenceBase(b.ctx, conf);
  DataFile base;
  OpenDataOrFail(b.ctx, base, MessageHeaderSize, conf.Directory, KindMessageCtl, OpenExisting);
  MessageTextReader reader;
  std::vector<std::string> lines;
  ASSERT_EQ(ReadSettledText(b.ctx, reader, conf, base, 2, lines), TextState::Whole);
  EXPECT_EQ(lines, std::vector<std::string>{"two"});

  Conference poster = conf;
  MessageHeader post;
  ASSERT_EQ(AppendMessage(b.ctx, poster, post, {"fresh"}, 0), 3);
  conf.High = 3;
  EXPECT_EQ(ReadSettledText(b.ctx, reader, conf, base, 3, lines), TextState::Whole);
  EXPECT_EQ(lines, std::vector<std::string>{"fresh"});
  CloseMessageText(b.ctx, reader);
  CloseData(b.ctx, base);
}

}  // namespace
}  // namespace kavel
