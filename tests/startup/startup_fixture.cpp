/*
 * Gives each start-up test a private board environment and door context, then runs the early phase
 * in-process, so an exit code and printed text can be checked as plain values.
 */
#include "tests/startup/startup_fixture.h"

#include <cstdlib>

#include "door/core/fatal_error.h"
#include "door/records/text_helpers.h"
#include "door/startup/early_phase.h"
#include "door/startup/start_session.h"
#include "tests/support/door_context.h"

namespace kavel::test {

StartupTest::StartupTest() {
  SetEnv("GTPATH", board.path());
  SetEnv("PATH", "/usr/local/bin:/usr/bin:/bin");
  SetEnv("COMSPEC", "/bin/sh");
  NewContext();
}

void StartupTest::NewContext() {
  ctx_ = kavel::test::NewDoorContext();
  ctx_->session.UsageWaitSeconds = 0;
}

StartupTest::~StartupTest() = default;

void StartupTest::SetEnv(const std::string& name, std::optional<std::string> value) {
  saved_.Set(name, value);
}

std::optional<int> StartupTest::Run(const std::vector<std::string>& args) {
  std::optional<int> code;
  ::testing::internal::CaptureStdout();
  code = RunToCallEnd(*ctx_, [&] {
    // A usage error leaves before this assignment, so `launch` keeps its earlier value and
    // ApplyLaunch is skipped.
    launch = RunEarlyPhase(*ctx_, args);
    ApplyLaunch(*ctx_, launch);
  });
  output = ::testing::internal::GetCapturedStdout();
  return code;
}

// Worked out from the board's path, not the session, so it holds even after a failed run: /tmp/ab
// gives /TMP/AB.
std::string StartupTest::HostDir() const { return UpperText(board.path()); }

}  // namespace kavel::test
