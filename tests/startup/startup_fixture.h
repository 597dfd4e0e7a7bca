// A temporary board for running the early start-up phase in-process: the
// environment the door reads, the host's GT.CNF and GTUSER.BBS, and a run
// that reports how the phase ended and what it printed.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "door/core/context.h"
#include "door/startup/launch.h"
#include "tests/support/saved_environment.h"
#include "tests/support/temp_dir.h"

namespace kavel::test {

class StartupTest : public ::testing::Test {
 protected:
  StartupTest();
  ~StartupTest() override;

  // Sets or (with nullopt) removes an environment variable for this test.
  void SetEnv(const std::string& name, std::optional<std::string> value);

  void WriteHostConfig(const std::string& text) { WriteFile(board / "GT.CNF", text); }
  void WriteDropFile(const std::string& text) { WriteFile(board / "GTUSER.BBS", text); }

  // Runs the early phase with these arguments (after the program name) and
  // puts the launch it returns into the session, as start-up begins.
  // Returns the exit code of a usage error, or nullopt when the phase
  // completed; `output` gets what it wrote to standard output.
  std::optional<int> Run(const std::vector<std::string>& args);

  // GTPATH as the door keeps it (upper-cased).
  std::string HostDir() const;

  // The run's context; NewContext starts a fresh one (usage waits off).
  Context& ctx() { return *ctx_; }
  void NewContext();

  TempDir board;
  std::string output;
  Launch launch;  // of the last run that completed

 private:
  std::unique_ptr<Context> ctx_;
  SavedEnvironment saved_;
};

}  // namespace kavel::test
