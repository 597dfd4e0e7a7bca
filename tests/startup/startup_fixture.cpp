#include "tests/startup/startup_fixture.h"

#include <cstdlib>

#include "door/data/text_helpers.h"
#include "door/startup/early_phase.h"
#include "door/terminal/fatal_error.h"

namespace kavel::test {

StartupTest::StartupTest() {
  SetEnv("GTPATH", board.path());
  SetEnv("PATH", "/usr/local/bin:/usr/bin:/bin");
  SetEnv("COMSPEC", "/bin/sh");
  NewContext();
}

void StartupTest::NewContext() {
  ctx_ = std::make_unique<Context>();
  ctx_->session.UsageWaitSeconds = 0;
}

StartupTest::~StartupTest() {
  for (auto& [name, value] : saved_) {
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
}

void StartupTest::SetEnv(const std::string& name, std::optional<std::string> value) {
  if (!saved_.contains(name)) {
    const char* old = std::getenv(name.c_str());
    saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
  }
  if (value)
    setenv(name.c_str(), value->c_str(), 1);
  else
    unsetenv(name.c_str());
}

std::optional<int> StartupTest::Run(const std::vector<std::string>& args) {
  std::optional<int> code;
  ::testing::internal::CaptureStdout();
  try {
    RunEarlyPhase(*ctx_, args);
  } catch (const DoorExit& e) {
    code = e.code;
  }
  output = ::testing::internal::GetCapturedStdout();
  return code;
}

std::string StartupTest::HostDir() const { return UpperText(board.path()); }

}  // namespace kavel::test
