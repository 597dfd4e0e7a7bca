/*
 * Paints the sysop's row of the local screen; the frame is built as one full-width string, so
 * drawing it also blanks the row's fields.
 */
#include "door/terminal/status_row.h"

#include <string>

#include "door/core/context.h"
#include "door/terminal/local_screen.h"

namespace kavel {

void PutStatusText(Context& ctx, int col, std::string_view text) {
  PutScreenText(ctx, col, StatusRowIndex, ctx.session.Colours.StatusAttr, text);
}

void DrawStatusFrame(Context& ctx) {
  std::string row(ScreenCols, ' ');
  for (int col : {45, 47, 54, 57, 72}) row[static_cast<size_t>(col)] = '\xB3';
  PutStatusText(ctx, 0, row);
}

}  // namespace kavel
