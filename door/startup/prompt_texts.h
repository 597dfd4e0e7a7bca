// The prompt texts, assembled once from the colour slots.
#pragma once

namespace kavel {

struct Session;

void BuildPromptTexts(Session& s);

}  // namespace kavel
