// A conference picked by number on a page of the selection menu.
#pragma once

#include <cstdint>

namespace kavel {

struct Context;
struct Conference;

// The entry for a number typed on a conference page (30 entries of the
// selection from firstOnPage), or none after showing why not.
Conference* PickOnPage(Context& ctx, uint16_t number, const Conference* firstOnPage);

}  // namespace kavel
