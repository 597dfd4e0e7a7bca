// The conferences the caller may enter, in ascending number, built once at
// start-up from KAVEL.CNF and GTMDIR.BBS, with the table-wide values the
// scans, menus and reply poster read.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door/core/conferences.h"

namespace kavel {

struct Context;


// Adds or completes the entry for a conference the caller may enter, with
// `flags` (ConferenceFlag bits) added to the entry's; none when the
// directory does not exist or the caller's class keeps them out.
Conference* AddConference(Context& ctx, uint16_t number, std::string_view name, char classChar,
                          std::string_view netId, std::string_view path, std::string_view group,
                          uint8_t flags = 0);
Conference* FindConference(Context& ctx, uint16_t number);
// The first entry whose Directory equals path.
Conference* FindConferenceByPath(Context& ctx, std::string_view path);
void DropUnnamed(Context& ctx);

// "(" + Number + ") " + Name without trailing blanks.
std::string ConferenceTitle(const Conference& conference);
void ClampPointer(Conference& conference);
// The caller has net status in the network `netId` (KAVEL.CNF NS): their
// mail there is the network's traffic.
bool IsNetStatusNetwork(const Context& ctx, std::string_view netId);
// The same for the network of `conference`, the conference at hand.
bool IsNetStatusConference(const Context& ctx, const Conference& conference);
// Keeps nothing any more: net status is asked of the conference at hand
// (IsNetStatusConference). Its last calls go with the download's rewrite.
void SetCurrentConference(Context& ctx, const Conference* conference);
Conference* NetmailConferenceOf(Context& ctx, std::string_view netId, Conference* fallback);

}  // namespace kavel
