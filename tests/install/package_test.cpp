// The Debian package built with cpack from this build.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/install/install_fixture.h"

namespace kavel::test {
namespace {

// One test, so that no two cpack runs share the build's staging directory.
// The maintainer is whoever packages it (DEBEMAIL at packaging time); with
// lintian installed the package passes it without an error or a warning.
TEST(DebianPackage, HoldsTheInstallNamesItsDependenciesAndPassesLintian) {
  TempDir out;
  ShellResult made = RunShell("DEBFULLNAME='Rita Vance' DEBEMAIL=rita@harbour-light.example cpack -G DEB -B " +
                              ShellQuoted(out.path()) + " --config " + ShellQuoted(BuildDir() + "/CPackConfig.cmake") +
                              " 2>&1");
  ASSERT_EQ(made.exitCode, 0) << made.out;
  std::string deb = out / "kavel_1.9_" + RunShell("dpkg --print-architecture | tr -d '\\n'").out + ".deb";

  ShellResult contents = RunShell("dpkg-deb -c " + ShellQuoted(deb));
  ASSERT_EQ(contents.exitCode, 0) << made.out;
  for (const char* entry : {" ./usr/bin/kavel\n", " ./usr/bin/kvcall\n", " ./usr/bin/kvuser\n", " ./usr/bin/kvconv\n", " ./usr/bin/dirfix\n",
                            " ./usr/lib/kavel/pkzip\n", " ./usr/lib/kavel/pkunzip\n", " ./usr/lib/kavel/arj\n",
                            " ./usr/lib/kavel/lha\n", " ./usr/lib/kavel/gsz\n", " ./usr/lib/kavel/dsz -> gsz\n",
                            " ./usr/lib/kavel/command\n", " ./usr/lib/kavel/KAVELHLP.BBS\n",
                            " ./usr/share/man/man8/kavel.8.gz\n", " ./usr/share/man/man8/kvcall.8.gz\n",
                            " ./etc/kavel/kvcall.conf\n", " ./lib/systemd/system/kavel-telnet.socket\n",
                            " ./lib/systemd/system/kavel-telnet@.service\n", " ./usr/share/man/man5/kavel.cnf.5.gz\n",
                            " ./usr/share/doc/kavel/copyright\n", " ./usr/share/doc/kavel/changelog.gz\n",
                            " ./usr/share/doc/kavel/sysop-guide.md\n"})
    EXPECT_TRUE(Contains(contents.out, entry)) << entry << contents.out;
  // Nothing of the build or the tests, and no stand-in on PATH.
  for (const char* stray : {"test_", "mkboard", ".a\n", "/usr/bin/arj", "/usr/bin/command"})
    EXPECT_FALSE(Contains(contents.out, stray)) << stray << contents.out;

  std::string depends = RunShell("dpkg-deb -f " + ShellQuoted(deb) + " Depends").out;
  for (const char* package : {"libdeflate0", "unzip", "lrzsz", "arj", "lhasa", "libncursesw6", "adduser"})
    EXPECT_TRUE(Contains(", " + depends, ", " + std::string(package))) << package << ": " << depends;

  TempDir root;
  ASSERT_EQ(RunShell("dpkg-deb -x " + ShellQuoted(deb) + " " + ShellQuoted(root.path())).exitCode, 0);
  ShellResult version = RunShell(CleanEnvironment() + " " + ShellQuoted(root / "usr/bin/kavel") + " --version");
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "KAVEL 1.9\n");

  // The front end's settings are the sysop's, kept over upgrades; the
  // package makes the telnet listener's user and enables nothing.
  TempDir control;
  ASSERT_EQ(RunShell("dpkg-deb -e " + ShellQuoted(deb) + " " + ShellQuoted(control.path())).exitCode, 0);
  EXPECT_EQ(ReadFile(control / "conffiles"), "/etc/kavel/kvcall.conf\n");
  const std::string postinst = ReadFile(control / "postinst");
  EXPECT_TRUE(Contains(postinst, "adduser --system")) << postinst;
  EXPECT_FALSE(Contains(postinst, "systemctl")) << postinst;
  // The units as systemd reads them: no unknown key or section, no bad
  // value. Outside an installed system the program they start is missing.
  if (RunShell("command -v systemd-analyze >/dev/null").exitCode == 0) {
    ShellResult units = RunShell("systemd-analyze verify --man=no " + ShellQuoted(root / "lib/systemd/system/kavel-telnet.socket") +
                                 " " + ShellQuoted(root / "lib/systemd/system/kavel-telnet@.service") + " 2>&1");
    std::string left;
    std::istringstream lines(units.out);
    for (std::string line; std::getline(lines, line);)
      if (!Contains(line, "Command /usr/bin/kvcall is not executable")) left += line + "\n";
    EXPECT_EQ(left, "") << units.out;
  }

  EXPECT_EQ(RunShell("dpkg-deb -f " + ShellQuoted(deb) + " Maintainer").out, "Rita Vance <rita@harbour-light.example>\n");
  const std::string description = RunShell("dpkg-deb -f " + ShellQuoted(deb) + " Description").out;
  EXPECT_EQ(description.find("GT Power BBS host"), description.rfind("GT Power BBS host")) << description;
  if (RunShell("command -v lintian >/dev/null").exitCode != 0) return;  // scripts/install-deps installs it
  ShellResult lint = RunShell("lintian --fail-on error,warning " + ShellQuoted(deb) + " 2>&1");
  EXPECT_EQ(lint.exitCode, 0) << lint.out;
  EXPECT_FALSE(Contains(lint.out, "E: ")) << lint.out;
  EXPECT_FALSE(Contains(lint.out, "W: ")) << lint.out;
}

}  // namespace
}  // namespace kavel::test
