// The I)nfo screen of the conference pages.
#include "door/menus/network_info.h"

#include <string>

#include "door/core/context.h"
#include "door/data/conference_table.h"
#include "door/data/message_directory.h"
#include "door/records/text_helpers.h"
#include "door/terminal/output.h"
#include "door/terminal/prompts.h"

namespace kavel {

namespace {

// A missing route shows as TRASH CAN padded to 16. Otherwise the name is padded and then cut to
// 13, so a two-character NetId, the slash and the name also come to 16 and the next column stays
// in line.
std::string RouteText(Context& ctx, const std::string& netId) {
  const Conference* route = NetmailConferenceOf(ctx, netId, nullptr);
  if (!route) return PadRight("TRASH CAN", 16);
  return route->NetId + "/" + PadRight(route->Name, 13).substr(0, 13);
}

}  // namespace

void ShowNetworkInfo(Context& ctx) {
  const ColourTable& c = ctx.session.Colours;
  const DoorConfig& config = ctx.config;
  SendText(ctx, "\x1b[2J" + c.ColourBold + c.ColourYellow +
                    "                                      Message   Message" + "\r\n" +
                    "Net   Netmail Routing    Net Status   Length    Width" + "\r\n" +
                    c.ColourBold + c.ColourRed + RepeatChar(55, '\xC4') + "\r\n");
  // NetworkList holds "XX " per network, in index order.
  for (size_t at = 0; at + 2 <= config.NetworkList.size(); at += 3) {
    // The last id needs no blank after it: in a five-character list of two networks, 3 + 2 still
    // fits the loop's bound.
    const std::string id = config.NetworkList.substr(at, 2);
    // Index 0 counts as no entry: the format tables are not read and both columns show dashes.
    const int i = NetworkIndex(config, id);
    const uint16_t length = i ? config.MessageLength[i] : NoMessageLength;
    const uint16_t width = i ? config.MessageWidth[i] : NoMessageWidth;
    SendText(ctx, c.ColourText + " " + id + "   " + RouteText(ctx, id) + "   " +
                      (IsNetStatusNetwork(ctx, id) ? "Enabled " : "Disabled") + "     " +
                      (length == NoMessageLength ? "----      " : PadRight(NumberText(length), 10)) +
                      (width == NoMessageWidth ? "---" : NumberText(width)) + "\r\n");
  }
  WaitEnter(ctx);
  // The second pause comes only when the directory listing returns true.
  if (ListMessageDirectory(ctx)) WaitEnter(ctx);
}

}  // namespace kavel
