/*
 * Searches and edits a text of name, tab and hash lines held in memory; nothing here opens or
 * saves a file. Look-up, replacement and removal walk the text through the same line splitter and
 * upper-case both the stored and the given name before comparing. Replacing is a removal followed
 * by an append, so a changed entry moves to the end.
 */
#include "door/records/caller_passwords.h"

#include "door/records/text_helpers.h"

namespace kavel {

namespace {

// Calls `each(line, name, hash)` for every line; the line without its LF.
template <class Each>
void ForEachLine(std::string_view text, Each each) {
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    size_t tab = line.find('\t');
    // A line without a tab gets an empty name, which no caller matches, so edits carry it through
    // unchanged.
    each(line, tab == std::string_view::npos ? std::string_view() : line.substr(0, tab),
         tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1));
  }
}

std::string Remove(std::string_view text, const std::string& key, bool& found) {
  std::string out;
  ForEachLine(text, [&](std::string_view line, std::string_view name, std::string_view) {
    if (!name.empty() && UpperText(name) == key) {
      found = true;
      return;
    }
    out.append(line);
    out += '\n';
  });
  return out;
}

}  // namespace

std::optional<std::string> FindPasswordHash(std::string_view fileText, std::string_view name) {
  const std::string key = UpperText(name);
  std::optional<std::string> hash;
  ForEachLine(fileText, [&](std::string_view, std::string_view n, std::string_view h) {
    // The first line with a non-empty hash wins; later duplicates are ignored.
    if (!hash && !n.empty() && !h.empty() && UpperText(n) == key) hash = std::string(h);
  });
  return hash;
}

std::string WithPasswordHash(std::string_view fileText, std::string_view name, std::string_view hash) {
  bool found = false;
  std::string out = Remove(fileText, UpperText(name), found);
  out += UpperText(name) + "\t" + std::string(hash) + "\n";
  return out;
}

bool WithoutPasswordHash(std::string& fileText, std::string_view name) {
  bool found = false;
  fileText = Remove(fileText, UpperText(name), found);
  return found;
}

}  // namespace kavel
