/*
 * Checks how DOS text files are written and read: CR LF and LF line ends, the closing Ctrl-Z, and
 * lines that run past one buffer or one read. The tests put raw bytes on a mapped drive through
 * its native path, open the same file as X: through the context, and compare the lines read or the
 * bytes left on disk. Drive and context belong to the fixture, which googletest builds anew for
 * each test.
 */
#include <gtest/gtest.h>

#include "door/core/context.h"
#include "door/data/file_access.h"
#include "tests/support/mapped_drive.h"
#include "tests/support/quiet_context.h"

namespace kavel {
namespace {

class TextFileTest : public ::testing::Test {
 protected:
  // EXPECT and not ASSERT, because googletest's fatal checks can't be used in a function that
  // returns a value.
  std::vector<std::string> Lines(const std::string& dosPath) {
    std::vector<std::string> lines;
    EXPECT_TRUE(ReadTextLines(ctx, dosPath, lines)) << dosPath;
    return lines;
  }
  test::MappedDrive drive;
  test::QuietContext door;
  // Refers into door, so it stays declared after it: members are initialised in order of
  // declaration.
  Context& ctx = door.ctx;
};

TEST_F(TextFileTest, WritesCrLfAndAppendsOverCtrlZ) {
  TextFile file;
  OpenTextOrFail(ctx, file, "X:\\KAVEL1.LOG", TextCreate);
  EXPECT_TRUE(file.OwnBuffer);
  EXPECT_EQ(file.WriteLine("first"), dos::Ok);
  EXPECT_EQ(file.Write("\x82t\xE9"), dos::Ok);  // code page 437 bytes pass unchanged
  EXPECT_EQ(file.WriteLine(""), dos::Ok);
  CloseText(ctx, file);
  EXPECT_FALSE(file.OwnBuffer);
  EXPECT_EQ(test::ReadFile(drive / "KAVEL1.LOG"), "first\r\n\x82t\xE9\r\n");

  // Append writes over a closing Ctrl-Z: the 0x1A at offset 5 gives way to the m of "more".
  test::WriteFile(drive / "KAVEL1.LOG", "old\r\n\x1A");
  OpenTextOrFail(ctx, file, "x:\\kavel1.log", TextAppend);
  EXPECT_EQ(file.WriteLine("more"), dos::Ok);
  CloseText(ctx, file);
  EXPECT_EQ(test::ReadFile(drive / "KAVEL1.LOG"), "old\r\nmore\r\n");

  EXPECT_EQ(OpenText(ctx, file, "X:\\NONE.LOG", TextAppend), dos::FileNotFound);
  EXPECT_FALSE(file.IsOpen());
}

TEST_F(TextFileTest, ReadsCrLfAndLfLinesUpToAClosingCtrlZ) {
  // Ctrl-Z is dropped when it is the file's last byte: of the two that end the "and" line, one
  // stays. A CR without an LF is part of its line, and an empty file has no lines, not one empty
  // line.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"a\r\nb\nc", {"a", "b", "c"}},
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"one\x1Atwo\r\n", {"one\x1Atwo"}},
      {"end\r\n\x1A", {"end"}},
      {"last\x1A", {"last"}},
      {"stray\x1A\r\nand\x1A\x1A", {"stray\x1A", "and\x1A"}},
      {"cr\rinside\n", {"cr\rinside"}},
      {"", {}},
  };
  for (const auto& [bytes, expected] : cases) {
    test::WriteFile(drive / "T.TXT", bytes);
    EXPECT_EQ(Lines("X:\\T.TXT"), expected) << bytes;
  }
  std::vector<std::string> none;
  EXPECT_FALSE(ReadTextLines(ctx, "X:\\MISSING.TXT", none));
}

TEST_F(TextFileTest, LinesLongerThanTheBufferAndCrLfAcrossIt) {
  std::string longLine(5000, 'x');
  std::string split(4095, 'y');  // its CR ends the first buffer, the LF starts the next
  test::WriteFile(drive / "L.TXT", longLine + "\r\n" + split + "\r\nend");
  std::vector<std::string> lines = Lines("X:\\L.TXT");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], longLine);
  EXPECT_EQ(lines[1], split);
  EXPECT_EQ(lines[2], "end");

  TextFile file;
  OpenTextOrFail(ctx, file, "X:\\L.TXT", TextRead);
  char buf[6000];
  // Takes the first line's 5002 bytes, line end included, and 998 of the second line's 4095, so
  // ReadLine carries on with the 3097 left.
  EXPECT_EQ(file.ReadBytes(buf, sizeof buf), sizeof buf);
  EXPECT_EQ(std::string(buf + 4998, 4), "xx\r\n");
  EXPECT_FALSE(file.AtEnd());
  std::string line;
  EXPECT_TRUE(file.ReadLine(line));
  EXPECT_EQ(line, std::string(4095 - (6000 - 5002), 'y'));
  CloseText(ctx, file);
}

// The file is read TextReadChunk bytes at a time: what lies across the
// end of one read reads as it would inside one.
TEST_F(TextFileTest, LinesAcrossTheEndOfARead) {
  const size_t chunk = TextReadChunk;
  const std::string full(chunk - 1, 'a');  // with its CR, the first read
  // The two Ctrl-Z cases share their first read byte for byte, so the reader has to find out
  // whether more follows before it drops the Ctrl-Z.
  const struct {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"CR ends a read, LF starts the next", full + "\r\nb\r\n", {full, "b"}},
      {"LF ends a read", full + "\nb", {full, "b"}},
      {"a line longer than two reads", std::string(2 * chunk + 5, 'c') + "\r\nd", {std::string(2 * chunk + 5, 'c'), "d"}},
      {"Ctrl-Z ends a read, the file goes on", full + "\x1A" + "e\r\n", {full + "\x1A" + "e"}},
      {"Ctrl-Z is the file's last byte, at a read's end", full + "\x1A", {full}},
      {"the file ends with a read, no line end", std::string(chunk, 'f'), {std::string(chunk, 'f')}},
      {"the file ends with a read, in a line end", std::string(chunk - 2, 'g') + "\r\n", {std::string(chunk - 2, 'g')}},
  };
  for (const auto& c : cases) {
    test::WriteFile(drive / "C.TXT", c.bytes);
    EXPECT_EQ(Lines("X:\\C.TXT"), c.lines) << c.what;
  }
}

// Asking a file's size in the middle of reading it leaves the reading
// where it was, also where the next line lies beyond the read so far.
TEST_F(TextFileTest, TheSizeIsToldWithoutMovingTheReading) {
  // With its CR LF this line fills the first read exactly; "last" and its line end are the 6 bytes
  // beyond it.
  const std::string first(TextReadChunk - 2, 'a');
  test::WriteFile(drive / "A.TXT", first + "\r\nlast\r\n");
  TextFile file;
  OpenTextOrFail(ctx, file, "X:\\A.TXT", TextRead);
  std::string line;
  ASSERT_TRUE(file.ReadLine(line));
  EXPECT_EQ(file.Size(), TextReadChunk + 6);
  ASSERT_TRUE(file.ReadLine(line));
  EXPECT_EQ(line, "last");
  CloseText(ctx, file);
}

TEST_F(TextFileTest, PathIsCutAtNul) {
  test::WriteFile(drive / "A.TXT", "hello\r\n");
  TextFile file;
  // The length is given because the constructor would otherwise stop at the NUL: 8 bytes of path,
  // the NUL and 4 more make 13.
  OpenTextOrFail(ctx, file, std::string("X:\\A.TXT\0.BAK", 13), TextRead);
  EXPECT_EQ(file.Path, "X:\\A.TXT");
  std::string line;
  EXPECT_TRUE(file.ReadLine(line));
  EXPECT_EQ(line, "hello");
  EXPECT_FALSE(file.ReadLine(line));
  EXPECT_TRUE(file.AtEnd());
  CloseText(ctx, file);
}

}  // namespace
}  // namespace kavel
