// A board for the download and upload tests: drive C: holds the host (the
// minimal preset with a few messages in General, which the caller joined),
// drive D: the work drive, and the built stand-ins are the archivers,
// GSZ and the command interpreter. The door runs in-process (local and
// prepack calls) or in a forked copy on a pseudo-terminal (remote calls).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "door/core/context.h"
#include "fixtures/lib/board.h"
#include "tests/support/caller_harness.h"
#include "tests/support/saved_environment.h"
#include "tests/support/temp_dir.h"

namespace kavel::test {

class SendingTest : public ::testing::Test {
 public:
  SendingTest();
  ~SendingTest() override;

  void SetEnv(const std::string& name, std::optional<std::string> value);
  // The environment the door gets, for a harness that starts it.
  void PassEnv(CallerHarness& harness) const;

  void WriteBoard();
  // A fresh context, as for a new call.
  void NewContext();
  // Early phase and session phase in-process on a fresh context; false
  // when the run ended.
  bool Start(const std::vector<std::string>& args);
  // A door function run in-process; the exit code when it ended the run.
  std::optional<int> Run(const std::function<void(Context&)>& body);

  Context& ctx() { return *ctx_; }
  std::string Log() const;

  // Native paths.
  std::string WorkDir() const { return work.path() + "/KAVEL2.WRK"; }
  std::string HostFile(const std::string& name) const;
  // The caller's USER_MSG.CTL record of conference 1, USER.CTL record and
  // KAVEL.CTL record, as bytes.
  uint16_t CallerLastRead() const;
  std::string HostUserBytes() const;
  std::string ControlFileBytes() const;
  // Puts a directory where the conference's MESSAGE.CTL is: the base can
  // then be neither opened nor created, a fatal error when a reply is
  // posted there. Returns the directory's path.
  std::string BlockMessageBase(uint16_t conference);
  // The caller's records as they are on disk now.
  HostUser HostUserOnDisk() const;
  ControlRecord ControlRecordOnDisk() const;

  static constexpr const char* CallerFullName = "John Doe";
  static constexpr int Messages = 4;

  TempDir root;  // drive C:
  TempDir work;  // drive D:
  fixture::Board board;
  std::string shown;

 private:
  std::unique_ptr<Context> ctx_;
  SavedEnvironment saved_;
  std::map<std::string, std::string> env_;
  std::string startDir_;
};

// A reply file (packet NONAME) of public replies to All written by the
// caller, one per conference and subject.
struct ReplySpec {
  uint16_t Conference;
  std::string Subject;
};
std::string ReplyPacketFile(const std::vector<ReplySpec>& replies);

// A reply file (NONAME.MSG) of one public reply to All in conference 1,
// written by the caller, its text padded to `textBlocks` blocks.
std::string ReplyFile(const std::string& subject, int textBlocks = 1);
// Names of the regular files in a native directory, upper-cased, sorted.
std::vector<std::string> FileNames(const std::string& dir);

}  // namespace kavel::test
