// GTMDIR.BBS as the door reads it: the host's group and board lines, the
// sysop's ",number/name" after a board's path, and ";KAVEL=" settings lines.
#include "door/data/message_directory.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "door/core/context.h"
#include "door/core/door_output.h"
#include "door/core/fatal_error.h"
#include "door/data/conference_table.h"
#include "door/data/file_access.h"
#include "door/data/file_paths.h"
#include "door/records/text_helpers.h"

namespace kavel {

namespace {

constexpr size_t MaxLineLength = 255;
constexpr size_t DescriptionLength = 48;
constexpr int PageRows = 22;

enum class DirectoryMode { Build, Listing };

// What the reader carries from one line to the next.
struct DirectoryState {
  // NetId and SevenBit carry over group lines too: they hold for the board lines that follow until
  // another settings line changes them.
  std::string NetId = "LO";
  bool SevenBit = false;
  bool GroupOpen = true;
  std::string GroupName;
  int Groups = 0;       // open groups so far
  int InGroup = 0;      // accessible lines in the current group
  // Starts above PageRows, so that the first line listed brings up the page heading.
  int PageLine = 25;    // listing: lines on the current page
  bool Shown = false;
};

// Past the end this gives '\0', so the prefix tests on a short or empty line simply fail instead
// of reading outside the view.
char At(std::string_view s, size_t i) { return i < s.size() ? s[i] : '\0'; }

bool CallerIsSysop(const Context& ctx) { return ctx.board.IsSysop; }

// The host's access rule: the sysop, the same class, or (without "=") a
// class character not below the caller's.
bool MayEnter(const Context& ctx, char classChar, bool exact) {
  char caller = ctx.session.CallerClass;
  if (CallerIsSysop(ctx) || classChar == caller) return true;
  // Compared unsigned, so characters above 127 rank after the ASCII ones. With caller class 'D', a
  // line of class 'F' is open and one of class 'B' is not.
  return !exact && static_cast<unsigned char>(classChar) >= static_cast<unsigned char>(caller);
}

void ReadGroupLine(Context& ctx, DirectoryState& state, std::string_view line) {
  line.remove_prefix(1);
  bool exact = At(line, 0) == '=';
  if (exact) line.remove_prefix(1);
  char classChar = At(line, 0);
  state.GroupOpen = MayEnter(ctx, classChar, exact);
  // A closed group leaves the count and name of the last open one in place; its board lines are
  // dropped in ReadBoardLine by GroupOpen.
  if (!state.GroupOpen) return;
  ++state.Groups;
  state.InGroup = 0;
  std::string rest = TrimLeft(line.substr(line.empty() ? 0 : 1));
  size_t blank = rest.find_first_of(" \t");
  // The first word, cut to eight characters, which fits a DOS file name such as JOINS\<group>.CTL.
  // Without a blank, find_first_of gives npos and the minimum is again 8.
  state.GroupName = UpperText(std::string_view(rest).substr(0, std::min<size_t>(blank, 8)));
}

void ReadSettingsLine(DirectoryState& state, std::string_view line) {
  // Skips the seven characters of ";KAVEL=".
  std::string rest = UpperText(line.substr(std::min<size_t>(7, line.size())));
  size_t comma = rest.find(',');
  // "NY,S" sets net NY and seven bits; ",7" keeps the net and sets seven bits; "NY" alone sets the
  // net; "S" alone is too short for a net and only sets seven bits.
  if (comma == 2) {
    state.NetId = rest.substr(0, 2);
    rest.erase(0, 3);
  } else if (comma != std::string::npos) {
    rest.erase(0, comma + 1);
  } else if (rest.size() == 2) {
    state.NetId = rest;
  }
  // Assigned on every settings line, so one that names just a net switches seven bits off again.
  state.SevenBit = rest == "S" || rest == "7";
}

std::string CleanDescription(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char ch = text[i];
    if (ch == '%') {
      // '%' keeps the character after it, even one of the marks dropped below: "%$5" gives "$5". A
      // '%' at the end of the text vanishes.
      if (++i < text.size()) out += text[i];
    } else if (std::string_view("$&[]~^").find(ch) == std::string_view::npos) {
      out += ch;
    }
  }
  // Cut after the marks are gone, so they take nothing from the 48 characters.
  return out.substr(0, DescriptionLength);
}

// The sysop's page of the mapping; false when the sysop stops it.
bool ListLine(Context& ctx, DirectoryState& state, const Conference* entry,
              const std::string& description) {
  const ColourTable& c = ctx.session.Colours;
  if (state.PageLine > PageRows) {
    ShowText(ctx, "\x1b[2J" + c.ColourBold + c.ColourYellow +
                      "BrdNum   Num Net/Conference    Description\r\n" + c.ColourReset +
                      c.ColourBold + c.ColourRed + std::string(79, '\xC4') + "\r\n" +
                      c.ColourReset);
    // Counting from 2, a page takes 21 lines before the count passes PageRows.
    state.PageLine = 2;
    state.Shown = true;
  }
  std::string text = c.ColourText +
                     PadLeft(NumberText(state.Groups) + "/" + NumberText(state.InGroup), 6) + " ";
  if (entry)
    text += PadLeft(NumberText(entry->Number), 5) + "  " + entry->NetId + "/" + entry->Name + " ";
  else
    text += "-----  --/------------- ";
  ShowText(ctx, text + description + "\r\n");
  ++state.PageLine;
  // Asked as soon as the page is full, whether or not another line follows. The count stays above
  // PageRows, so the next line, if there is one, starts a new page with its heading.
  if (state.PageLine > PageRows && !AskMoreLines(ctx)) return false;
  return true;
}

// One board line; false when the listing was stopped.
bool ReadBoardLine(Context& ctx, DirectoryState& state, std::string_view line,
                   DirectoryMode mode) {
  uint8_t lineFlags = 0;
  if (At(line, 0) == '*') {
    lineFlags |= FlagNeedsApproval;
    line.remove_prefix(1);
  }
  bool exact = At(line, 0) == '=';
  if (exact) {
    lineFlags |= FlagExactClass;
    line.remove_prefix(1);
  }
  char classChar = At(line, 0);
  bool accessible = MayEnter(ctx, classChar, exact);
  if (accessible) {
    // Only lines the caller's class admits are counted, so the same board can have a different
    // number for another caller.
    ++state.InGroup;
    // Boards ahead of the first group line count as group 1.
    if (state.Groups == 0) state.Groups = 1;
  }
  if (!accessible || !state.GroupOpen) return true;
  // Drops the class character and the one after it; the minimum keeps a shorter line from being
  // cut past its end.
  line.remove_prefix(std::min<size_t>(2, line.size()));

  // Flag characters stand before the path's drive letter.
  size_t colon = line.find(':');
  // For "~<C:\MAIL" the colon is at 3, so the drive letter is at 2 and "~<" are the flags. Without
  // a colon nothing is taken as flags.
  size_t drive = (colon == std::string_view::npos || colon == 0) ? 0 : colon - 1;
  for (char ch : line.substr(0, drive)) {
    switch (ch) {
      case '~': lineFlags |= FlagNetmail; break;
      case '^': lineFlags |= FlagPublicOnly; break;
      case '<': lineFlags |= FlagReadOnly; break;
      case '$': lineFlags |= FlagPrivateOnly; break;
      default: break;
    }
  }
  if (state.SevenBit) lineFlags |= FlagSevenBit;

  std::string_view rest = line.substr(drive);
  // The first blank ends path and mapping; what follows is the description.
  size_t blank = rest.find(' ');
  std::string_view dirField = rest.substr(0, blank);
  std::string description =
      blank == std::string_view::npos ? std::string() : CleanDescription(TrimLeft(rest.substr(blank)));

  const Conference* entry = nullptr;
  size_t comma = dirField.find(',');
  if (comma != std::string_view::npos) {
    std::string directory = UpperText(dirField.substr(0, comma));
    std::string_view mapping = dirField.substr(comma + 1);
    size_t slash = mapping.find('/');
    if (slash != std::string_view::npos) {
      int32_t number = TextNumber(mapping.substr(0, slash));
      std::string name = PadRight(mapping.substr(slash + 1), 13);
      // A blank would end the field, so names are written with '_' for it: "NEW_USERS" becomes
      // "NEW USERS".
      for (char& ch : name)
        if (ch == '_') ch = ' ';
      if (mode == DirectoryMode::Build) {
        // Beyond a word the number would name another conference.
        if (number < 0 || number > 65535) {
          FatalError(ctx, "Invalid conference number [" + NumberText(number) + "]");
        }
        AddConference(ctx, static_cast<uint16_t>(number), name, classChar, state.NetId, directory,
                      state.GroupName, lineFlags);
      } else if (number >= 0 && number <= 65535) {
        entry = FindConference(ctx, static_cast<uint16_t>(number));
      }
    }
  } else {
    // A board without a mapping is looked up by its path; if that finds nothing, the listing shows
    // dashes for it.
    entry = FindConferenceByPath(ctx, UpperText(dirField));
  }
  if (mode == DirectoryMode::Build) return true;
  if (entry && entry->ListPosition == NoConference) return true;
  return ListLine(ctx, state, entry, description);
}

bool ReadMessageDirectory(Context& ctx, DirectoryMode mode) {
  std::string path = FindHostFile(ctx, "GTMDIR.BBS");
  if (path.empty()) return false;
  TextFile file;
  OpenTextOrFail(ctx, file, path, TextRead);
  // Closes the file on every way out, also when a fatal error unwinds from a bad conference
  // number.
  struct Closer {
    Context& ctx;
    TextFile& file;
    ~Closer() { CloseText(ctx, file); }
  } closer{ctx, file};

  DirectoryState state;
  std::string line;
  while (file.ReadLine(line)) {
    if (line.size() > MaxLineLength) line.resize(MaxLineLength);
    if (line.empty() || line[0] == ' ') continue;
    if (line[0] == '.') {
      ReadGroupLine(ctx, state, line);
    } else if (line[0] == ';') {
      if (UpperText(std::string_view(line).substr(1, 6)) == "KAVEL=") ReadSettingsLine(state, line);
    } else if (!ReadBoardLine(ctx, state, line, mode)) {
      return false;
    }
  }
  // True only when a listing put out at least one line and was not stopped; a build never sets
  // Shown.
  return state.Shown;
}

}  // namespace

// The result is dropped because a build gives false whether or not the file was found.
void LoadMessageDirectory(Context& ctx) { ReadMessageDirectory(ctx, DirectoryMode::Build); }

// Adds no conferences, only looks them up, so mapped boards show their entries only once those are
// in the table.
bool ListMessageDirectory(Context& ctx) { return ReadMessageDirectory(ctx, DirectoryMode::Listing); }

}  // namespace kavel
