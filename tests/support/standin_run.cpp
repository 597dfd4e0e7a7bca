/*
 * Starts programs in a forked child, waits for them with a deadline, and builds ZIP, LZH and ARJ
 * archives as byte strings. The run functions share one fork-and-exec helper and one polling wait,
 * so exit codes 125 to 127 can also come from the child's own set-up. The ZIP and LZH builders lay
 * out headers through the little-endian helpers and checksums and copy member names as given. The
 * ARJ builder runs the external arj program and patches the archive it made.
 */
#include "tests/support/standin_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <thread>

#include "tests/support/temp_dir.h"

namespace kavel::test {

namespace {

uint32_t Crc32(const std::string& s) {
  uint32_t crc = 0xFFFFFFFF;
  for (unsigned char c : s) {
    crc ^= c;
    // 0 - (crc & 1) is all ones when the low bit is set and 0 otherwise, so the polynomial is
    // mixed in without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
  }
  return ~crc;
}

// Works from the low bit like Crc32, but starts at 0 and does not invert the result.
uint16_t Crc16(const std::string& s) {
  uint16_t crc = 0;
  for (unsigned char c : s) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

// Low byte first: 0x5A21 goes out as 21 5A.
void Put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

}  // namespace

std::string BinProgram(const std::string& name) { return std::string(KAVEL_BIN_DIR) + "/" + name; }

namespace {

pid_t SpawnLimited(const std::string& dir, const std::vector<std::string>& argv, int in, int out,
                   uint64_t maxFileBytes) {
  // The pointers borrow the strings of argv; execv needs the closing null pointer to find the end.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    if (maxFileBytes != 0) {
      // An ignored signal stays ignored across execv, so the program gets a write error instead of
      // being killed.
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit{static_cast<rlim_t>(maxFileBytes), static_cast<rlim_t>(maxFileBytes)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
    }
    // The change of directory comes before execv, so a relative program path is looked up from
    // dir.
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
    if (in >= 0) dup2(in, STDIN_FILENO);
    if (out >= 0) dup2(out, STDOUT_FILENO);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    // Without an output descriptor the output is dropped; without an input one the child keeps the
    // parent's standard input.
    if (out < 0) dup2(null, STDOUT_FILENO);
    execv(args[0], args.data());
    // Reached only when execv failed. _exit leaves alone the stdio buffers copied from the parent,
    // which exit would write a second time.
    _exit(127);
  }
  return pid;
}

}  // namespace

pid_t Spawn(const std::string& dir, const std::vector<std::string>& argv, int in, int out) {
  return SpawnLimited(dir, argv, in, out, 0);
}

int RunWithFileLimit(const std::string& dir, const std::vector<std::string>& argv, uint64_t maxFileBytes,
                     int timeoutMs) {
  return WaitChild(SpawnLimited(dir, argv, -1, -1, maxFileBytes), timeoutMs);
}

int WaitChild(pid_t pid, int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      // Collects the killed child, which would otherwise stay behind as a zombie.
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Death by a signal gives 128 plus its number, so signal 11 gives 139 and differs from the -1 of
  // a time-out.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int RunIn(const std::string& dir, const std::vector<std::string>& argv, int timeoutMs) {
  return WaitChild(Spawn(dir, argv), timeoutMs);
}

std::string MakeZip(const std::vector<Member>& members) {
  std::string local, central;
  for (const Member& m : members) {
    // Taken before this member is appended, so the central entry points at the start of its local
    // header.
    uint32_t offset = static_cast<uint32_t>(local.size());
    uint32_t crc = Crc32(m.data);
    // These 26 bytes stand in the same order in the local and the central header; building them
    // once keeps the two alike.
    std::string common;
    Put16(common, 10);  // version needed
    Put16(common, 0);   // flags
    Put16(common, 0);   // stored
    Put32(common, 0x5A210000);  // time and date
    Put32(common, crc);
    Put32(common, static_cast<uint32_t>(m.data.size()));
    Put32(common, static_cast<uint32_t>(m.data.size()));
    Put16(common, static_cast<uint32_t>(m.name.size()));
    Put16(common, 0);  // extra
    Put32(local, 0x04034b50);
    local += common + m.name + m.data;
    Put32(central, 0x02014b50);
    Put16(central, (3 << 8) | 30);  // made by Unix
    central += common;
    Put16(central, 0);  // comment
    Put16(central, 0);  // disk
    Put16(central, 0);  // internal attributes
    // The Unix mode sits in the upper 16 bits: 0120777 is a symbolic link, whose data is the
    // target, and 0100644 a regular file.
    Put32(central, (m.symlink ? 0120777u : 0100644u) << 16);
    Put32(central, offset);
    central += m.name;
  }
  std::string end;
  Put32(end, 0x06054b50);
  Put16(end, 0);
  Put16(end, 0);
  Put16(end, static_cast<uint32_t>(members.size()));
  Put16(end, static_cast<uint32_t>(members.size()));
  Put32(end, static_cast<uint32_t>(central.size()));
  // The central directory follows the local part directly, so its offset is the size of that part.
  Put32(end, static_cast<uint32_t>(local.size()));
  Put16(end, 0);
  return local + central + end;
}

std::string MakeLzh(const std::vector<Member>& members) {
  std::string out;
  for (const Member& m : members) {
    std::string body = "-lh0-";
    Put32(body, static_cast<uint32_t>(m.data.size()));
    Put32(body, static_cast<uint32_t>(m.data.size()));
    Put32(body, 0x5A210000);
    body += '\x20';  // attribute
    body += '\0';    // level 0
    body += static_cast<char>(m.name.size());
    body += m.name;
    Put16(body, Crc16(m.data));
    // The sum covers the header after its first two bytes, which are the size and the sum
    // themselves. The size is 22 plus the name length, so a 5-byte name gives 27.
    unsigned sum = 0;
    for (unsigned char c : body) sum += c;
    out += static_cast<char>(body.size());
    out += static_cast<char>(sum & 0xFF);
    out += body + m.data;
  }
  // A header size of 0 marks the end of the archive.
  return out + '\0';
}

std::string MakeArj(const std::string& scratchDir, const std::vector<Member>& members) {
  // arj stores plain names; each member goes in under a placeholder of the
  // same length, which is then overwritten with the wanted name.
  std::vector<std::string> args = {"/usr/bin/arj", "a", "-m0", "-y", scratchDir + "/made.arj"};
  std::vector<std::string> placeholders;
  for (size_t i = 0; i < members.size(); ++i) {
    // The index picks the letter, so names of equal length still get different placeholders: AAA,
    // then BBB.
    std::string p(members[i].name.size(), static_cast<char>('A' + i));
    placeholders.push_back(p);
    WriteFile(scratchDir + "/" + p, members[i].data);
    args.push_back(p);
  }
  if (RunIn(scratchDir, args) != 0) throw std::runtime_error("arj failed");
  std::string arj = ReadFile(scratchDir + "/made.arj");
  for (size_t i = 0; i < members.size(); ++i) {
    size_t at = arj.find(placeholders[i] + '\0');
    // The header's two-byte mark is the nearest one before the name.
    size_t header = arj.rfind("\x60\xEA", at);
    if (at == std::string::npos || header == std::string::npos) throw std::runtime_error("arj layout");
    arj.replace(at, members[i].name.size(), members[i].name);
    // The header size follows the mark, low byte first. The CRC covers that many bytes from header
    // + 4 and is stored right after them, so it is computed once the name is in place.
    size_t size = static_cast<unsigned char>(arj[header + 2]) | (static_cast<unsigned char>(arj[header + 3]) << 8);
    std::string crc;
    Put32(crc, Crc32(arj.substr(header + 4, size)));
    arj.replace(header + 4 + size, 4, crc);
  }
  return arj;
}

}  // namespace kavel::test
