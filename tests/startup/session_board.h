// A board for whole-session tests: drive C: holds the host (the minimal
// preset), drive D: is the work drive, and a directory on PATH holds
// stand-ins for the external programs. Door code runs in-process with the
// local screen captured; the environment and the current directory are
// put back after each test.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "door/core/context.h"
#include "door/data/control_file.h"
#include "fixtures/lib/board.h"
#include "tests/support/saved_environment.h"
#include "tests/support/temp_dir.h"

namespace kavel::test {

class SessionTest : public ::testing::Test {
 public:
  SessionTest();
  ~SessionTest() override;

  void SetEnv(const std::string& name, std::optional<std::string> value);
  // Executables that exit 0, under these names, in the PATH directory.
  void AddPrograms(const std::vector<std::string>& names);
  void RemoveProgram(const std::string& name);

  // The drop file for this caller, logged on now, on the local console.
  void CallerIs(const std::string& name);
  // Starts over with the minimal board in a new directory mapped as C:,
  // and the stand-in programs on PATH.
  void FreshBoard();
  // The board on disk as described by `board`.
  void WriteBoard();

  // A fresh context for a run with these arguments.
  void NewContext();
  // Early phase and session phase; the exit code when the run ended there.
  std::optional<int> Start(const std::vector<std::string>& args);
  // The main menu with these local keys; the exit code it ends with.
  int Menu(const std::string& keys);
  // Log-off from where the run stands; its exit code.
  int LogOffNow(char answer);

  Context& ctx() { return *ctx_; }
  // The activity log of node 2 in the host directory.
  std::string Log() const;
  std::string Native(const std::string& dosPath) const { return board.Native(dosPath); }
  // The native work directory of node 2.
  std::string WorkDirNative() const { return work.path() + "/KAVEL2.WRK"; }
  // The door users of KAVEL.CTL (not the header), in file order.
  std::vector<ControlRecord> ControlRecords() const;
  std::optional<ControlRecord> ControlRecordOf(const std::string& name) const;
  // True when another open of KAVEL.CTL gets its whole-file lock at once
  // (no run holds it).
  bool ControlFileLockable() const;

  TempDir root;
  TempDir work;   // drive D:
  TempDir bin;    // on PATH
  fixture::Board board;
  std::string shown;  // the local screen's transcript
  std::string startDir;

  static constexpr const char* CallerFullName = "John Doe";

 private:
  std::unique_ptr<Context> ctx_;
  int boards_ = 0;
  SavedEnvironment saved_;
};

// The caller's end of a pseudo-terminal whose other end the door opens as
// its COM port (DOS_COM1 = slave). Drain reads what the door sent so far.
struct PtyCaller {
  PtyCaller();
  ~PtyCaller();
  PtyCaller(const PtyCaller&) = delete;
  PtyCaller& operator=(const PtyCaller&) = delete;
  const std::string& Drain();
  int master = -1;
  std::string slave;
  std::string received;
};

}  // namespace kavel::test
