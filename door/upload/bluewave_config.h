// What a Blue Wave reply packet asks of the door besides replies: the
// offline configuration (<ID>.OLC, or the old binary <ID>.PDQ when there
// is no OLC), whose area list becomes the joins and drops QWK's ADD and
// DROP make, and the file requests of <ID>.REQ.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kavel {

struct Context;

// An area the caller keeps, by its tag, with its scan mode (1 YOU, 2 Y/A,
// 3 ALL).
struct KeptArea {
  std::string Tag;
  uint8_t ScanMode = 3;
};

// The caller's whole new subscription list: every joined conference not
// in it is left (one still waiting for the sysop's approval stays), every
// conference in it is joined and takes its scan mode. A tag that names no
// area is reported; a list that names none of the board's areas changes
// nothing, so that a packet of another board's tags cannot drop them all.
void ApplyAreaList(Context& ctx, const std::vector<KeptArea>& kept);

// Reads and applies BoardId.OLC, else BoardId.PDQ, and deletes it; false
// when there is neither. Only the area changes are applied: the door has
// no use for the reader's other settings.
bool ApplyOfflineConfig(Context& ctx);

// Each name of BoardId.REQ goes to the tagged file list as a DL: control
// message would put it; a request the board cannot serve (file downloads
// not allowed, a wildcard, beyond BlueWaveFileRequestLimit, not in the
// files database) is refused on the screen and in the log. The file is
// deleted.
void AnswerFileRequests(Context& ctx);

}  // namespace kavel
