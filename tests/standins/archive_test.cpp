// The archiver stand-ins run as programs on real files.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "standins/common.h"
#include "tests/support/saved_environment.h"
#include "tests/support/standin_run.h"
#include "tests/support/temp_dir.h"

namespace kavel::test {
namespace {

// Uses lstat, so a symbolic link counts as existing even when its target does not. The checks that
// no link was written depend on this.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> ZipNames(const std::string& path) {
  // Names are sorted so that tests do not depend on the order in which the archiver stored them.
  // An unreadable archive is recorded as a failure, but the caller still gets whatever names were
  // collected.
  std::vector<std::string> names;
  EXPECT_TRUE(standin::ZipMemberNames(path, names)) << path;
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PkzipTest, PacksTheDirectoryUnderDosNamesAndPkunzipRestoresIt) {
  TempDir t;
  std::string work = t / "work";
  WriteFile(work + "/MESSAGES.DAT", std::string(3000, 'M'));
  WriteFile(work + "/control.dat", "BOARD\r\n");
  // The base name is cut to eight characters and the extension to three, in capitals:
  // longername.text becomes LONGERNA.TEX.
  WriteFile(work + "/longername.text", "long");
  WriteFile(work + "/sub/INNER.TXT", "not packed");
  // The link must really be there, or its absence from the archive below would prove nothing.
  ASSERT_EQ(symlink("/etc/passwd", (work + "/LINK").c_str()), 0);

  ASSERT_EQ(RunIn(work, {BinProgram("pkzip"), "-ex", "-o", "NONAME.QWK"}), 0);
  EXPECT_EQ(ZipNames(work + "/NONAME.QWK"),
            (std::vector<std::string>{"CONTROL.DAT", "LONGERNA.TEX", "MESSAGES.DAT"}));

  // A second build into the same name never packs the archive into itself.
  ASSERT_EQ(RunIn(work, {BinProgram("pkzip"), "-ex", "-o", "NONAME.QWK"}), 0);
  EXPECT_EQ(ZipNames(work + "/NONAME.QWK").size(), 3u);

  std::string out = t / "out";
  // A file of the same name is already present, so this also shows that -o replaces it with the
  // packed one.
  WriteFile(out + "/MESSAGES.DAT", "stale");
  ASSERT_EQ(RunIn(out, {BinProgram("pkunzip"), "-o", work + "/NONAME.QWK"}), 0);
  EXPECT_EQ(ReadFile(out + "/MESSAGES.DAT"), std::string(3000, 'M'));
  EXPECT_EQ(ReadFile(out + "/CONTROL.DAT"), "BOARD\r\n");
  EXPECT_EQ(ReadFile(out + "/LONGERNA.TEX"), "long");
}

TEST(PkzipTest, NameWithoutExtensionStaysExact) {
  TempDir t;
  WriteFile(t / "A.TXT", "a");
  // The name has no dot, and the archive must still be created as PACKET, with no suffix added,
  // because callers look for exactly the name they gave.
  ASSERT_EQ(RunIn(t.path(), {BinProgram("pkzip"), "-ex", "-o", "PACKET"}), 0);
  EXPECT_EQ(ZipNames(t / "PACKET"), std::vector<std::string>{"A.TXT"});
  EXPECT_FALSE(Exists(t / "PACKET.zip"));
}

TEST(PkzipTest, NothingToAddIs12) {
  TempDir t;
  WriteFile(t / "sub/FILE", "in a directory");
  // Neither a file in a subdirectory nor the target archive counts as input, so nothing is left to
  // pack.
  WriteFile(t / "NONAME.QWK", "only the archive itself");
  EXPECT_EQ(RunIn(t.path(), {BinProgram("pkzip"), "-ex", "-o", "NONAME.QWK"}), 12);
}

TEST(PkunzipTest, EmptyArchiveIs11AndMissingOrDamagedFail) {
  TempDir t;
  WriteFile(t / "EMPTY.REP", MakeZip({}));
  WriteFile(t / "JUNK.REP", "PK but not really a zip archive");
  EXPECT_EQ(RunIn(t.path(), {BinProgram("pkunzip"), "-o", "EMPTY.REP"}), 11);
  int missing = RunIn(t.path(), {BinProgram("pkunzip"), "-o", "NONE.REP"});
  EXPECT_NE(missing, 0);
  // 11 is kept for an archive that is valid but empty. Missing and damaged ones must give some
  // other nonzero code, so that the caller can tell them apart.
  EXPECT_NE(missing, 11);
  int junk = RunIn(t.path(), {BinProgram("pkunzip"), "-o", "JUNK.REP"});
  EXPECT_NE(junk, 0);
  EXPECT_NE(junk, 11);
}

TEST(PkunzipTest, LinksAreNotWritten) {
  TempDir t;
  std::string work = t / "work";
  // The third value makes EVIL a link entry whose content is its target. The run still ends with
  // 0, since the link is skipped and the ordinary member extracted.
  WriteFile(work + "/REP", MakeZip({{"NONAME.MSG", "replies"}, {"EVIL", "/etc/passwd", true}}));
  ASSERT_EQ(RunIn(work, {BinProgram("pkunzip"), "-o", "REP"}), 0);
  EXPECT_EQ(ReadFile(work + "/NONAME.MSG"), "replies");
  EXPECT_FALSE(Exists(work + "/EVIL"));
}

// Every extracting stand-in on archives whose names climb out of the
// directory or are absolute: the good member lands, nothing else anywhere.
TEST(ExtractTest, EscapingNamesWriteNothingOutsideTheDirectory) {
  enum Kind { Zip, Lzh, Arj };
  struct Case {
    const char* label;
    Kind kind;
    std::vector<std::string> command;
  } cases[] = {
      {"pkunzip", Zip, {BinProgram("pkunzip"), "-o"}},
      {"lha", Lzh, {BinProgram("lha"), "e"}},
      {"arj", Arj, {BinProgram("arj"), "e"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir t;
    // The work directory sits one level down so that ../x would land in a, still inside the
    // temporary directory where the test can see it. The absolute name points there too.
    std::string work = t / "a/work";
    std::string absolute = t / "abs";
    // The backslash form matters because it is an ordinary character in a native file name but a
    // separator in a DOS one.
    std::vector<Member> members = {{"../x", "climbed"}, {absolute, "absolute"},
                                   {"..\\y", "climbed"}, {"NONAME.MSG", "replies"}};
    // The ARJ builder needs a directory of its own. It lies outside a, so its files do not disturb
    // the count made there afterwards.
    std::string bytes = c.kind == Zip ? MakeZip(members)
                        : c.kind == Lzh ? MakeLzh(members)
                                        : MakeArj(t / "scratch", members);
    WriteFile(work + "/NONAME.REP", bytes);
    std::vector<std::string> argv = c.command;
    argv.push_back("NONAME.REP");
    // Escaping names are skipped, not treated as an error, so the replies in the same packet still
    // arrive.
    EXPECT_EQ(RunIn(work, argv), 0);

    std::vector<std::string> inside = standin::RegularFiles(work);
    ASSERT_EQ(inside.size(), 2u);  // the packet and its message file
    // The name is matched in any case, because an extractor may write it in lower case.
    auto msg = std::find_if(inside.begin(), inside.end(),
                            [](const std::string& f) { return standin::SameName(f, "NONAME.MSG"); });
    ASSERT_NE(msg, inside.end());
    EXPECT_EQ(ReadFile(work + "/" + *msg), "replies");
    EXPECT_FALSE(Exists(t / "a/x"));
    EXPECT_FALSE(Exists(t / "a/y"));
    EXPECT_FALSE(Exists(absolute));
    // A bad name must not be shortened to its last part and written here either, as ../x turned
    // into x would be.
    EXPECT_FALSE(Exists(work + "/x"));
    EXPECT_FALSE(Exists(work + "/abs"));
    // No scratch directory or copy is left behind.
    EXPECT_EQ(standin::RegularFiles(t / "a").size(), 0u);
    // RegularFiles leaves out directories, so the shell counts all entries, hidden ones included:
    // just the packet and its message.
    EXPECT_EQ(RunIn(work, {"/bin/sh", "-c", "test $(ls -A | wc -l) -eq 2"}), 0);
  }
}

// A REP that expands to more than KAVEL_MAX_EXPAND_MB (1 MB here) writes
// nothing and fails with 50, whether one member or several together pass
// the limit; up to the limit it extracts as before.
TEST(ExtractTest, StopsAtTheExpansionLimitAndWritesNothing) {
  SavedEnvironment env;
  // The limit reaches the programs through the environment, so it has to be set before they are
  // started.
  env.Set("KAVEL_MAX_EXPAND_MB", "1");
  constexpr size_t Mb = 1024 * 1024;
  const std::vector<Member> atLimit = {{"NONAME.MSG", std::string(Mb, 'r')}};
  const std::vector<Member> oneOver = {{"NONAME.MSG", std::string(Mb + 1, 'r')}};
  // Each member is 409,600 bytes. Two make 819,200 and stay below the limit of 1,048,576, while
  // three make 1,228,800 and pass it, so a check of single members would miss this case. The
  // repeated letters pack very small, so the size of the archive gives no hint either.
  const std::vector<Member> together = {{"NONAME.MSG", std::string(400 * 1024, 'r')},
                                        {"A.TXT", std::string(400 * 1024, 'a')},
                                        {"B.TXT", std::string(400 * 1024, 'b')}};
  struct Kind {
    const char* program;
    // One signature serves all three builders, though only the ARJ one uses the directory.
    std::function<std::string(TempDir&, const std::vector<Member>&)> make;
  } kinds[] = {
      {"pkunzip", [](TempDir&, const std::vector<Member>& m) { return MakeZip(m); }},
      {"lha", [](TempDir&, const std::vector<Member>& m) { return MakeLzh(m); }},
      {"arj", [](TempDir& t, const std::vector<Member>& m) { return MakeArj(t / "arj", m); }},
  };
  struct Case {
    const char* name;
    // A reference avoids copying megabytes of text. The vectors are declared before the table and
    // outlive it.
    const std::vector<Member>& members;
    int code;
  } cases[] = {{"at the limit", atLimit, 0}, {"one byte over", oneOver, 50}, {"several together", together, 50}};
  for (const Kind& kind : kinds) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(kind.program) + ", " + c.name);
      TempDir t;
      std::string work = t / "work";
      WriteFile(work + "/NONAME.REP", kind.make(t, c.members));
      WriteFile(work + "/KEEP.TXT", "was here before");
      // Converting one side to std::string compares the text. Two plain char pointers would
      // compare addresses.
      const std::string command = kind.program == std::string("pkunzip") ? "-o" : "e";
      EXPECT_EQ(RunIn(work, {BinProgram(kind.program), command, "NONAME.REP"}), c.code);
      std::vector<std::string> files = standin::RegularFiles(work);
      if (c.code == 0) {
        // The packet, KEEP.TXT and the extracted message.
        EXPECT_EQ(files.size(), 3u);
        continue;
      }
      // This comparison is by position, so it relies on RegularFiles returning the names in sorted
      // order.
      EXPECT_EQ(files, (std::vector<std::string>{"KEEP.TXT", "NONAME.REP"}));
      EXPECT_EQ(ReadFile(work + "/KEEP.TXT"), "was here before");
      std::vector<std::string> all;
      // Walks directories as well, which the list above does not show.
      for (const auto& e : std::filesystem::recursive_directory_iterator(work)) all.push_back(e.path());
      EXPECT_EQ(all.size(), 2u) << "no scratch directory is left behind";
    }
  }
}

TEST(ExtractTest, ExpansionLimitIsAWholeNumberOfMegabytes) {
  SavedEnvironment env;
  struct Case {
    std::optional<std::string> value;
    uint64_t mb;
  } cases[] = {{std::nullopt, 64}, {"", 64}, {"1", 1}, {"500", 500}, {"0", 64}, {"-3", 64}, {"2.5", 64}, {"8MB", 64}};
  for (const Case& c : cases) {
    env.Set("KAVEL_MAX_EXPAND_MB", c.value);
    // The variable must be read again on each call: a value remembered from the first case would
    // fail at "1".
    EXPECT_EQ(standin::MaxExpandBytes(), c.mb * 1024 * 1024) << c.value.value_or("(unset)");
  }
}

TEST(ArjTest, ExtractsOverAnEarlierUploadAndPacks) {
  TempDir t;
  std::string work = t / "work";
  WriteFile(t / "scratch/NONAME.MSG", "new replies");
  ASSERT_EQ(RunIn(t / "scratch", {"/usr/bin/arj", "a", "NONAME.REP", "NONAME.MSG"}), 0);
  WriteFile(work + "/NONAME.REP", ReadFile(t / "scratch/NONAME.REP"));
  // The older message file must be replaced without a question, since nobody is there to answer
  // one.
  WriteFile(work + "/NONAME.MSG", "earlier upload");

  ASSERT_EQ(RunIn(work, {BinProgram("arj"), "e", "NONAME.REP"}), 0);
  EXPECT_EQ(ReadFile(work + "/NONAME.MSG"), "new replies");

  // The packing line: "a NAME -e" takes every file of the directory.
  std::string pack = t / "pack";
  WriteFile(pack + "/MESSAGES.DAT", "messages");
  WriteFile(pack + "/DOOR.ID", "DOOR = KAVEL\r\n");
  ASSERT_EQ(RunIn(pack, {BinProgram("arj"), "a", "NONAME.QWK", "-e"}), 0);
  std::vector<std::string> names;
  ASSERT_TRUE(standin::ArjMemberNames(pack + "/NONAME.QWK", names));
  std::sort(names.begin(), names.end());
  // The new archive lies in the directory being packed but is not a member of itself.
  EXPECT_EQ(names, (std::vector<std::string>{"DOOR.ID", "MESSAGES.DAT"}));
}

TEST(LhaTest, PacksWithJlhaAndExtractsWithLhasa) {
  TempDir t;
  std::string work = t / "work";
  WriteFile(work + "/MESSAGES.DAT", std::string(5000, 'q'));
  WriteFile(work + "/CONTROL.DAT", "control");
  ASSERT_EQ(RunIn(work, {BinProgram("lha"), "a", "-u", "-m", "NONAME.QWK"}), 0);
  std::vector<std::string> names;
  ASSERT_TRUE(standin::LzhMemberNames(work + "/NONAME.QWK", names));
  EXPECT_EQ(names.size(), 2u);

  std::string out = t / "out";
  WriteFile(out + "/NONAME.QWK", ReadFile(work + "/NONAME.QWK"));
  ASSERT_EQ(RunIn(out, {BinProgram("lha"), "e", "NONAME.QWK"}), 0);
  std::vector<std::string> files = standin::RegularFiles(out);
  // The copied packet plus its two members.
  ASSERT_EQ(files.size(), 3u);
  // lhasa writes lower-case names; the door looks names up in any case.
  auto messages = std::find_if(files.begin(), files.end(),
                               [](const std::string& f) { return standin::SameName(f, "MESSAGES.DAT"); });
  ASSERT_NE(messages, files.end());
  EXPECT_EQ(ReadFile(out + "/" + *messages), std::string(5000, 'q'));
}

TEST(LhaTest, PackingWithoutAPackerFailsClearly) {
  TempDir t;
  WriteFile(t / "MESSAGES.DAT", "m");
  // Only the stand-ins' own directory on PATH: no jlha, no other lha.
  std::string path = std::string("PATH=") + KAVEL_BIN_DIR;
  // The -i option clears the inherited environment, so PATH is the only variable passed and an
  // installed packer cannot be found through it.
  int code = RunIn(t.path(), {"/usr/bin/env", "-i", path, BinProgram("lha"), "a", "-u", "-m", "X.QWK"});
  EXPECT_NE(code, 0);
  // A failed run must not leave an empty or partial archive that could pass for a packet.
  EXPECT_FALSE(Exists(t / "X.QWK"));
}

}  // namespace
}  // namespace kavel::test
