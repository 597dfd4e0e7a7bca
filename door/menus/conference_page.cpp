/*
 * Checks a typed conference number from the widest test to the narrowest: it exists, it is in the
 * current selection, it is on the page shown. The first test that fails sends its own refusal and
 * ends the call with none. The page limits are compared by number, which needs the table in
 * ascending number order.
 */
#include "door/menus/conference_page.h"

#include <string>

#include "door/core/context.h"
#include "door/data/conference_table.h"
#include "door/records/text_helpers.h"
#include "door/terminal/output.h"

namespace kavel {

namespace {

// Must equal PageSize in conference_select.cpp, or this test and the drawn page disagree.
constexpr size_t PagedEntries = 30;

}  // namespace

Conference* PickOnPage(Context& ctx, uint16_t number, const Conference* firstOnPage) {
  const ColourTable& colours = ctx.session.Colours;
  std::string sorry = colours.ColourBold + colours.ColourRed + "SORRY: Conference ";
  Conference* entry = FindConference(ctx, number);
  if (!entry) {
    SendText(ctx, sorry + "(" + NumberText(number) + ") does not exist");
    return nullptr;
  }
  if (entry->ListPosition == NoConference) {
    SendText(ctx, sorry + ConferenceTitle(*entry) + " is not in this selected group");
    return nullptr;
  }
  bool onPage = firstOnPage != nullptr && number >= firstOnPage->Number;
  if (onPage) {
    // The page ends at its 30th entry counted along the selection list.
    const Conference* last = nullptr;
    size_t counted = 0;
    for (const Conference& c : ctx.conferences.Entries) {
      if (c.Number < firstOnPage->Number || c.ListPosition == NoConference) continue;
      if (++counted == PagedEntries) {
        last = &c;
        break;
      }
    }
    // With fewer than 30 entries left, last stays null and the page has no upper end.
    if (last && number > last->Number) onPage = false;
  }
  if (!onPage) {
    SendText(ctx, sorry + ConferenceTitle(*entry) + " is not on screen");
    return nullptr;
  }
  return entry;
}

}  // namespace kavel
