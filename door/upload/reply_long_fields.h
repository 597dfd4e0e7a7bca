// QWKE replies carry names and subjects longer than the header's 25
// characters as "From:", "To:" and "Subject:" lines at the top of the text.
#pragma once

#include <cstddef>
#include <string_view>

namespace kavel {

// The longest name or subject the host keeps; a longer one is cut to it.
inline constexpr size_t LongestLongField = 30;

struct Context;
struct Reply;
class ReplyFile;

// Reads the leading From:, To: and Subject: lines of the reply (any case, a
// blank after the colon optional), and the empty line after them; the
// reader then stands at the first other line. To and Subject replace the
// header's (cut to 30); a From: line is kept for the identity check.
void ReadLongFields(ReplyFile& reader, Reply& reply);

// A From: line names the caller: the caller's name in upper case, whole or
// as the header holds it (CallerToName).
bool NamesCaller(const Context& ctx, std::string_view name);

}  // namespace kavel
