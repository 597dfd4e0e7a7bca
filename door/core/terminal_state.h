// State of the terminal session: local screen, modem output, input and
// type-ahead, the clock, and the activity log.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace kavel {

// A local date and time as the clock and the log keep it.
struct DateTime {
  uint16_t Year = 1980, Month = 1, Day = 1, Hour = 0, Minute = 0, Second = 0;
};

// The PC text screen: 80 x 25 cells; rows 0-23 (0-based) are the window
// that mirrors the caller's screen, row 24 is the sysop's status row.
constexpr int ScreenCols = 80;
constexpr int ScreenRows = 25;
constexpr int MirrorRows = 24;
constexpr int StatusRowIndex = 24;

struct ScreenCell {
  uint8_t Char = ' ';
  uint8_t Attr = 0x07;
};

// What the door last sent to the caller (Cur*, ANSI codes) and the local
// colours that follow from it (Attr*, PC colour numbers).
struct AnsiState {
  uint8_t CurFore = 0, CurBack = 0, CurBold = 0, CurBlink = 0;
  uint8_t AttrFore = 7, AttrBack = 0, AttrBold = 0, AttrBlink = 0;
  uint8_t TextAttr = 0x07;
  int SavedCol = 0, SavedRow = 0;  // ESC [ s
};

// How the local screen is shown: chosen on first use from what standard
// input and output are, unless a test or start-up sets it first.
enum class LocalDisplay : uint8_t {
  Auto,        // not decided yet
  None,        // kept in memory only (the line is stdio, or tests)
  Transcript,  // plain text of what is shown, on standard output
  Curses,      // the grid drawn on the terminal with ncurses
};

// A key from the local keyboard. Extended keys carry the PC scan code
// (0x78 is Alt+1, the sysop's shell).
struct LocalKey {
  int Key = 0;
  bool Extended = false;
};

// What a fatal error adds for the sysop (see FatalError in fatal_error.h).
struct FatalFacts {
  std::string LogDetail;  // in brackets after the message in the log
  std::string Note;       // a line of its own after it, shown and logged
};

struct TerminalState {
  // Local screen
  std::array<ScreenCell, ScreenCols * ScreenRows> Screen{};
  int CursorCol = 1, CursorRow = 1;  // 1-based within the mirror window
  AnsiState Ansi;
  bool SendingShown = false;  // "SD" stands on the status row
  int SpinStep = 0;
  std::chrono::steady_clock::time_point SpunAt{};  // the spinner's last turn

  LocalDisplay Display = LocalDisplay::Auto;
  bool LocalKeysFromStdin = false;  // a script feeds the local keyboard
  bool StdinAtEnd = false;
  bool LastStdinWasCr = false;
  std::string SavedStdinModes;  // a terminal's termios while keys come one by one
  void* Curses = nullptr;  // the ncurses SCREEN while it is drawn
  bool CursesSuspended = false;
  // Where the transcript goes; standard output when empty.
  std::function<void(std::string_view)> TranscriptSink;
  bool TranscriptCrPending = false;  // the transcript's last byte was a CR, not yet written
  std::string TranscriptHeld;        // a lone glyph not yet written: a backspace may take it back
  // Keys waiting as if typed at the local keyboard (scripts and tests);
  // read before the terminal or standard input.
  std::deque<LocalKey> LocalKeys;
  // Saved by SuspendLocalScreen while an external program runs.
  std::array<ScreenCell, ScreenCols * ScreenRows> SavedScreen{};
  int SavedCursorCol = 1, SavedCursorRow = 1;

  // Input
  std::string TypeAhead;  // at most 80 characters

  // Clock
  DateTime Clock;
  std::string ClockTime;  // " 9:05"
  std::string ClockDate;  // " 1-05-1996"
  int DayOfWeek = 1;      // 1 = Sunday
  int TimeLeft = 0;       // minutes, signed
  uint16_t LastClockMinute = 0xFFFF;
  // Reads the local time; the system clock when empty. Tests set it.
  std::function<DateTime()> ReadClock;
  int TimeSliceMs = 10;  // ReleaseTimeSlice's sleep

  // Activity log
  int LogHandle = -1;
  bool LogFirstLine = true;

  // Fatal errors
  // The fatal-error handler or log-off is running: a fatal error now ends
  // only the step that raised it.
  bool FatalInProgress = false;
  int FatalPauseMs = 4000;  // how long the red bar stands before log-off
  int HangUpPauseMs = 5000;  // log-off's pause before hanging up
};

}  // namespace kavel
