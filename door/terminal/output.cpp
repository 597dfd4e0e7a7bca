#include "door/terminal/output.h"

#include <chrono>
#include <thread>

#include "door/core/context.h"
#include "door/core/fatal_error.h"
#include "door/line/serial_port.h"
#include "door/terminal/clock.h"
#include "door/terminal/local_screen.h"
#include "door/terminal/screen_filter.h"
#include "door/terminal/status_row.h"

namespace kavel {

void SendText(Context& ctx, std::string_view text) {
  std::string modem = ScreenFilter(ctx, text);
  ScreenRefresh(ctx);
  ClockTick(ctx);
  if (!ctx.session.RemoteActive) return;
  PutStatusText(ctx, StatusSendingCol, "SD");
  ctx.terminal.SendingShown = true;
  for (char c : modem) {
    int tries = 10;
    while (!PortWriteByte(ctx, static_cast<uint8_t>(c))) {
      if (--tries == 0) {
        // Cleared first, so the fatal path shows its message locally only.
        ctx.session.RemoteActive = false;
        FatalError(ctx, "COM I/O timeout");
      }
      ReleaseTimeSlice(ctx);
    }
  }
}

void SendAt(Context& ctx, int row, int col, std::string_view text) {
  SendText(ctx, "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H" + std::string(text));
}

std::string RepeatChar(int count, char ch) {
  if (count < 0) count = 0;
  if (count > 255) count = 255;
  return std::string(static_cast<size_t>(count), ch);
}

void SpinProgress(Context& ctx) {
  static constexpr char Marks[4] = {'\xC4', '\\', '\xB3', '/'};
  auto& step = ctx.terminal.SpinStep;
  step = step % 4 + 1;
  ctx.terminal.SpunAt = std::chrono::steady_clock::now();
  SendText(ctx, ctx.session.Colours.ColourReset + Marks[step - 1] + "\b");
}

void SpinProgressByTime(Context& ctx) {
  // A few turns a second whatever the speed of the loop: each turn is a
  // write to the screen and the modem, dearer than a record read.
  constexpr auto Interval = std::chrono::milliseconds(200);
  if (std::chrono::steady_clock::now() - ctx.terminal.SpunAt >= Interval) SpinProgress(ctx);
}

void ReleaseTimeSlice(Context& ctx) {
  if (ctx.terminal.TimeSliceMs > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(ctx.terminal.TimeSliceMs));
}

}  // namespace kavel
