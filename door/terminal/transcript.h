// Without a terminal the local screen is a plain transcript on standard
// output, and a script on standard input types the local keys.
#pragma once

#include <string_view>

namespace kavel {

struct Context;

void TranscriptWrite(Context& ctx, std::string_view bytes);
// Writes what the transcript still holds back: a lone glyph that a
// backspace in the same output would take back.
void TranscriptFlush(Context& ctx);
// The cursor went back to the start of a line that holds text.
void TranscriptLineStart(Context& ctx);
bool StdinReadKey(Context& ctx, int& key);
// Key-by-key input without echo on a terminal's standard input (on), or
// the terminal's modes as they were (off).
void StdinKeyByKey(Context& ctx, bool on);

}  // namespace kavel
