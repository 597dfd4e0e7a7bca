// Plays the caller for tests: a line (pseudo-terminal pair, socket pair or
// two pipes) whose far end the door gets through DOS_COM<n>, the door started on it as
// a child process (the built program, or door code run in a forked copy of
// the test), keys sent, text awaited with a time-out, the exit code
// collected and the caller's hang-up.
//
//   CallerHarness h(CallerHarness::Line::Pty);
//   h.SetEnv("GTPATH", board.path());
//   h.StartProgram(KAVEL_BIN_DIR "/kavel", {"...", "C"});
//   ASSERT_TRUE(h.WaitFor("Your choice"));
//   h.Send("G\r");
//   int code;
//   ASSERT_TRUE(h.WaitExit(10000, code));
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kavel::test {

// A protocol layer on the caller's side of the line (a telnet client):
// what the door sends passes FromDoor before the caller sees it, what the
// caller sends passes ToDoor, and the layer's own answers go straight back
// to the door.
class LineFilter {
 public:
  virtual ~LineFilter() = default;
  virtual void FromDoor(std::string_view raw, std::string& data, std::string& answers) = 0;
  virtual std::string ToDoor(std::string_view data) = 0;
};

class CallerHarness {
 public:
  enum class Line {
    None,    // a local session: no caller, DOS_COM<n> left as it is
    Pty,     // DOS_COM<n> = the pseudo-terminal's device; the caller holds the master
    Socket,  // DOS_COM<n> = fd:<N>, N the door's end of a socket pair
    Stdio,   // DOS_COM<n> = stdio; the door's standard input and output are the socket
    Pipes,   // DOS_COM<n> = fd:<R>,<W>: the door reads one pipe and writes another
    // A pseudo-terminal's slave handed down open, set raw as a host hands
    // over a line; the caller holds the master.
    PtyFd,     // DOS_COM<n> = fd:<N>, N the slave
    PtyStdio,  // DOS_COM<n> = stdio; the slave is the door's standard input,
               // output and controlling terminal
  };

  explicit CallerHarness(Line line, int comPort = 1);
  ~CallerHarness();
  CallerHarness(const CallerHarness&) = delete;
  CallerHarness& operator=(const CallerHarness&) = delete;

  // Before the start: extra environment of the door (over the test's own),
  // and its working directory (the test's when empty).
  void SetEnv(const std::string& name, const std::string& value);
  void SetWorkDir(const std::string& dir) { workDir_ = dir; }
  // The DOS_COM<n> value the door gets (empty for Line::None).
  const std::string& DosCom() const { return dosCom_; }
  int ComPort() const { return comPort_; }

  // Starts a program (argv[0] is the path), or runs `body` in a forked copy
  // of the test process with the same environment and descriptors a
  // program would get; the body's result (or the code of a DoorExit it
  // throws) is the exit code.
  void StartProgram(const std::string& path, const std::vector<std::string>& args);
  void StartFunction(std::function<int()> body);

  // Puts a protocol layer between the caller and the line (not owned; it
  // must outlive the harness's use of the line).
  void SetFilter(LineFilter* filter) { filter_ = filter; }
  // The caller types (through the filter when there is one).
  void Send(std::string_view bytes);
  // Bytes put on the line as they are, past the filter.
  void SendRaw(std::string_view bytes);
  // Waits until `text` is in what the caller received after the last
  // Consume() (all of it before the first). False after timeoutMs.
  bool WaitFor(std::string_view text, int timeoutMs = 5000);
  // Everything the caller received so far.
  const std::string& Received() const { return received_; }
  // Marks what was received so far as seen: later WaitFor calls look at
  // newer text only.
  void Consume() { seen_ = received_.size(); }

  // The local keyboard: bytes written to the door's standard input (not
  // with Line::Stdio, where standard input is the line).
  void SendLocal(std::string_view bytes);
  void CloseLocal();
  // The door's standard output (its transcript) and standard error.
  const std::string& Transcript() const { return transcript_; }
  const std::string& Errors() const { return errors_; }
  // Waits until `text` is in the transcript.
  bool WaitForTranscript(std::string_view text, int timeoutMs = 5000);

  // Waits until the door's side ended the connection (end of file on a
  // socket or pipe; a pseudo-terminal cannot be hung up from the door's side).
  bool WaitLineClosed(int timeoutMs);

  // Runs a program on the caller's side (a transfer program such as rz or
  // sz) with its standard input and output on the caller's end of the
  // line (on a socket relayed through the filter, when there is one) and
  // its working directory `dir`, while the door keeps running.
  // Returns its exit code (128 + signal), or -1 when it was still running
  // after timeoutMs and had to be killed.
  int RunOnLine(const std::vector<std::string>& argv, const std::string& dir, int timeoutMs);

  // The caller hangs up: the caller's end of the line is closed (both
  // pipes' ends with Line::Pipes).
  void HangUp();
  // True once the door has ended; code is its exit code, or 128 + the
  // signal that ended it. False after timeoutMs (the door keeps running).
  bool WaitExit(int timeoutMs, int& code);
  bool Running() const { return pid_ > 0 && !exited_; }

 private:
  void Prepare();
  pid_t Fork();
  void ChildSetup();
  // Reads what is there from the line and the door's output, waiting up to
  // timeoutMs for something; false when nothing came.
  bool Pump(int timeoutMs);
  void Reap(bool wait);
  bool IsPty() const { return line_ == Line::Pty || line_ == Line::PtyFd || line_ == Line::PtyStdio; }
  bool DoorOnStdio() const { return line_ == Line::Stdio || line_ == Line::PtyStdio; }
  // Where the caller's bytes go: the pipe to the door with Line::Pipes.
  int CallerOut() const { return callerOutFd_ >= 0 ? callerOutFd_ : callerFd_; }

  Line line_;
  int comPort_;
  std::map<std::string, std::string> env_;
  std::string workDir_;
  std::string dosCom_;
  int callerFd_ = -1;     // pty master, the caller's socket end or the pipe from the door
  int callerOutFd_ = -1;  // the pipe to the door (Line::Pipes only)
  int doorFd_ = -1;       // pty slave (held open), the door's socket end or the pipe it reads
  int doorOutFd_ = -1;    // the pipe the door writes (Line::Pipes only)
  int stdinW_ = -1, stdoutR_ = -1, stderrR_ = -1;
  int stdinR_ = -1, stdoutW_ = -1, stderrW_ = -1;  // the child's ends before the start
  pid_t pid_ = -1;
  bool exited_ = false;
  bool lineClosed_ = false;
  int exitCode_ = -1;
  LineFilter* filter_ = nullptr;
  std::string received_, transcript_, errors_;
  size_t seen_ = 0;
};

}  // namespace kavel::test
