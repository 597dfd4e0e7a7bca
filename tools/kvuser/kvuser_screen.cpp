// Shows and edits the user records of KAVEL.CTL on a curses screen. RunKvUser loads the list, sets
// up the terminal and hands over to Editor, whose Run draws the current record and carries out one
// command until Command returns an exit code. Edits go straight into the shared UserList and set
// its Unsaved mark; the file is written in Save, and Quit asks when the mark is set. Strings go
// out through Put, and keys come in through ReadKey, which throws ToolExit when input ends.
// NCURSES_WIDECHAR must be defined before curses.h, which then declares the wide-character calls
// Put uses.
#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <clocale>
#include <cstdio>
#include <ctime>
#include <optional>

#include "tools/kvuser/kvuser_screen.h"
#include "platform/cp437.h"
#include "tools/gtuser1/gtuser1.h"
#include "tools/gtuser1/tool_exit.h"
#include "tools/kvuser/user_list.h"

namespace kavel {

namespace {

const std::string Title = "KVUSER " + std::string(KvUserVersion) + " - KAVEL user record editor";
// Entry errors appear two rows further down, so the screen needs at least 23 rows for them.
constexpr int CommandRow = 21;
constexpr int WindowRow = 3, WindowCol = 3, RightCol = 43;
constexpr short GreyPair = 1, BlinkPair = 2;

// 1-based screen positions, as the PC screen counts them.
void At(int row, int col) { move(row - 1, col - 1); }

// CP437 bytes drawn as their Unicode glyphs; where the locale is not
// UTF-8, lines through the terminal's line-drawing set, the rest as ASCII.
void Put(std::string_view text) {
  const bool unicode = LocaleIsUtf8();
  for (unsigned char ch : text) {
    attr_t attrs;
    short pair;
    // The attributes in force are read back and given to the glyph, so a string drawn between
    // attron and attroff keeps its blink or colour.
    attr_get(&attrs, &pair, nullptr);
    if (!unicode && (ch < 0x20 || ch >= 0x7F)) {
      // A zero key means the byte is no line-drawing character; it gets its ASCII substitute.
      char key = Cp437LineDrawingKey(ch);
      addch((key ? NCURSES_ACS(key) : static_cast<chtype>(static_cast<unsigned char>(Cp437AsciiSubstitute(ch)))) |
            attrs | COLOR_PAIR(pair));
      continue;
    }
    wchar_t wc[2] = {static_cast<wchar_t>(Cp437ToUnicode(ch)), 0};
    cchar_t cc;
    setcchar(&cc, wc, attrs, pair, nullptr);
    add_wch(&cc);
  }
}

void PutAt(int row, int col, std::string_view text) {
  At(row, col);
  Put(text);
}

// Leaves the cursor in column 1 of the row; Find relies on that to write from the start.
void ClearRow(int row) {
  At(row, 1);
  clrtoeol();
}

int CursorRow() { return getcury(stdscr) + 1; }

// Enter arrives as a carriage return because nonl() is set; the keypad's Enter may come as
// KEY_ENTER.
bool IsEnter(int key) { return key == '\r' || key == '\n' || key == KEY_ENTER; }

int ReadKey() {
  refresh();
  int key = getch();
  // The console went away: nothing more can be asked.
  if (key == ERR) throw ToolExit{1, "\n"};
  return key;
}

void WaitEnter() {
  while (!IsEnter(ReadKey())) {
  }
}

// A line typed at the cursor, with backspace; Enter ends it.
std::string ReadLine(size_t max) {
  std::string line;
  for (;;) {
    int key = ReadKey();
    if (IsEnter(key)) return line;
    if (key == KEY_BACKSPACE || key == 8 || key == 127) {
      // With nothing typed, backspace is ignored and cannot eat into the prompt.
      if (!line.empty()) {
        line.pop_back();
        int y, x;
        getyx(stdscr, y, x);
        mvaddch(y, x - 1, ' ');
        move(y, x - 1);
      }
      continue;
    }
    // Curses numbers its special keys above 255, so arrows and function keys are dropped here, as
    // is text past max.
    if (key >= 32 && key < 256 && line.size() < max) {
      line += static_cast<char>(key);
      Put(std::string(1, static_cast<char>(key)));
    }
  }
}

std::string UpperCase(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

// A whole number, or nothing for text that is not one.
std::optional<long long> ParseNumber(const std::string& text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // An empty text or a sign alone is no number.
  if (i == text.size()) return std::nullopt;
  long long v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    // Digits past this bound are checked but no longer added, so a long entry cannot overflow and
    // still lies far outside the ranges asked for.
    if (v < 1000000000000LL) v = v * 10 + (text[i] - '0');
  }
  return negative ? -v : v;
}

std::string Flag(bool on) { return on ? "TRUE" : "FALSE"; }

std::string ArchiverText(char a) {
  switch (a) {
    case 'Z': return "ZIP";
    case 'A': return "ARJ";
    case 'L': return "LZH";
    default: return "";
  }
}

std::string ProtocolText(char p) {
  switch (p) {
    case 'Z': return "Z-Modem";
    case 'X': return "X-Modem";
    case 'Y': return "Y-Modem";
    case 'B': return "Y-Modem Batch";
    case 'G': return "Y-Modem G";
    case 'H': return "HS Link";
    default: return "";
  }
}

// Holds references to the list and the date settings, which RunKvUser keeps alive for the whole
// run. A ToolExit thrown in a command leaves Run and is caught by RunKvUser.
class Editor {
 public:
  Editor(UserList& list, const CountryDates& country) : list_(list), country_(country) {}

  int Run() {
    for (;;) {
      ShowRecord();
      if (auto code = Command()) return *code;
    }
  }

 private:
  // Current must be a valid index; it is looked up afresh per call, as commands such as Find move
  // it.
  ControlRecord& Rec() { return list_.Users[list_.Current].Record; }

  void Left(int line, std::string_view text) { PutAt(WindowRow + line - 1, WindowCol, text); }
  void Right(int line, std::string_view text) {
    PutAt(WindowRow + line - 1, WindowCol + RightCol - 1, text);
  }

  void ShowTitle() {
    erase();
    PutAt(1, 1, Title);
  }

  void ShowRecord() {
    ShowTitle();
    const UserNode& node = list_.Users[list_.Current];
    const ControlRecord& r = node.Record;
    Left(1, "   User ............: " + Capitalise(r.UserName));
    // Written over the dots of the line above: record 3 of 12 shows as "User 3 of 12.....:".
    PutAt(WindowRow, WindowCol + 8,
          std::to_string(list_.Current + 1) + " of " + std::to_string(list_.UserCount()));
    Left(3, "Last Used...........: " + StampDate(country_, r.LastUsed) + " at " +
                StampTime(country_, r.LastUsed));
    Right(3, "Times Used.....: " + std::to_string(r.TimesUsed));
    Left(4, "No. Msgs Uploaded...: " + std::to_string(r.MsgsUploaded));
    Right(4, "BPS Rate.......: " + std::to_string(r.Bps));
    Left(5, "Kb Downloaded.......: " + std::to_string(r.KbDownloaded));
    Right(5, "Deleted........: ");
    if (node.Marked) {
      attron(A_BLINK | COLOR_PAIR(BlinkPair));
      // Without colours the pair has no effect, so reverse video sets the mark apart.
      if (!has_colors()) attron(A_REVERSE);
      Put("TRUE");
      attroff(A_BLINK | A_REVERSE | COLOR_PAIR(BlinkPair));
    } else {
      Put("FALSE");
    }
    Left(7, "1) Max Packet Size..: " + std::to_string(r.MaxPacketK) + " K Bytes");
    Right(7, "10) Zip/Arj/Lzh: " + ArchiverText(r.Archiver));
    Left(8, "2) Max Msgs/Packet..: " + std::to_string(r.MaxPerPacket));
    Right(8, "11) Protocol...: " + ProtocolText(r.Protocol));
    Left(9, "3) Max Msgs/Conf....: " + std::to_string(r.MaxPerConference));
    Right(9, "12) Auto D/Load: " + Flag(r.AutoDownload));
    Left(10, "4) Joining Offset...: " + std::to_string(r.JoinOffset));
    Right(10, "13) Auto Logoff: " + Flag(r.AutoLogoff));
    Left(12, "5) List New Files...: " + Flag(r.ListNewFiles));
    Right(12, "14) Timeout....: " + std::to_string(r.PromptTimeout));
    Left(13, "6) New Bulletins....: " + Flag(r.NewBulletins));
    Right(13, "15) Zero Packet: " + Flag(r.ZeroPacket));
    Left(14, "7) Send Welcome File: " + Flag(r.SendWelcome));
    Right(14, "16) From You...: " + Flag(r.SendOwnReplies));
    Left(15, "8) Send News File...: " + Flag(r.NewsMode != 0));
    Right(15, "17) Send NDX...: " + Flag(r.SendNdx));
    Left(16, "9) Send Bye File....: " + Flag(r.SendGoodbye));
    Right(16, "18) Joined DAT.: " + Flag(r.JoinedOnlyDat));
    PutAt(CommandRow, 1, "N)ext P)revious F)ind D)elete G)lobal L)ist S)ave Q)uit or [1..18]: ");
  }

  // A key for the command row: a letter command, or a field number as
  // -1 .. -18.
  int ReadCommandKey() {
    for (;;) {
      int key = ReadKey();
      if (key == KEY_RIGHT || key == KEY_LEFT) {
        Put(" ");
        return key == KEY_RIGHT ? 'N' : 'P';
      }
      if (key >= 'a' && key <= 'z') key -= 32;
      // 2 to 9 are complete at once, since no field from 20 up exists; a 1 could begin 10 to 18
      // and waits for a second key.
      if (key >= '2' && key <= '9') {
        Put(std::string(1, static_cast<char>(key)));
        return -(key - '0');
      }
      if (key == '1') {
        Put("1");
        int second = ReadKey();
        // 1 then 7 returns -(10 + 7) = -17, and Field gets 17.
        if (second >= '0' && second <= '8') {
          Put(std::string(1, static_cast<char>(second)));
          return -(10 + second - '0');
        }
        if (IsEnter(second)) return -1;
        // Another key takes the 1 off the screen and starts over; that key itself is not used.
        int y, x;
        getyx(stdscr, y, x);
        mvaddch(y, x - 1, ' ');
        move(y, x - 1);
        continue;
      }
      switch (key) {
        case 'D': case 'F': case 'G': case 'L': case 'N': case 'P': case 'Q': case 'S':
          Put(std::string(1, static_cast<char>(key)));
          return key;
        default:
          break;
      }
    }
  }

  std::optional<int> Command() {
    int key = ReadCommandKey();
    if (key < 0) {
      Field(-key);
      return std::nullopt;
    }
    switch (key) {
      case 'N': list_.Next(); break;
      case 'P': list_.Previous(); break;
      case 'D':
        // Just a mark, and pressing D again lifts it; the record stays in the list here.
        list_.Users[list_.Current].Marked = !list_.Users[list_.Current].Marked;
        list_.Unsaved = true;
        break;
      case 'F': Find(); break;
      case 'L': List(); break;
      case 'G': GlobalDelete(); break;
      case 'S': Save(); break;
      case 'Q': return Quit();
    }
    return std::nullopt;
  }

  // Asks on the command row until the entry is valid or empty; errors two
  // rows below. Both rows are cleared at the end.
  void NumberEntry(const std::string& prompt, long min, long max, uint16_t& value) {
    // Edited as a copy, so an empty entry changes neither the record nor Unsaved. The limits
    // passed in fit 16 bits.
    long v = value;
    if (NumberEntry(prompt + "Range is " + std::to_string(min) + " to " + std::to_string(max) + ": ",
                    CommandRow, min, max, v)) {
      value = static_cast<uint16_t>(v);
      list_.Unsaved = true;
    }
  }

  // True when a number was entered (stored in value).
  bool NumberEntry(const std::string& prompt, int row, long min, long max, long& value) {
    bool entered = false;
    for (;;) {
      ClearRow(row);
      PutAt(row, 1, prompt);
      std::string line = ReadLine(10);
      if (line.empty()) break;
      auto number = ParseNumber(line);
      ClearRow(row + 2);
      if (!number) {
        PutAt(row + 2, 1, "Sorry, numeric entry expected.");
      } else if (*number < min || *number > max) {
        PutAt(row + 2, 1, "Sorry, " + line + " is out of range.");
      } else {
        value = static_cast<long>(*number);
        entered = true;
        break;
      }
    }
    ClearRow(row + 2);
    return entered;
  }

  void LetterEntry(const std::string& prompt, std::string_view letters, char& value) {
    for (;;) {
      ClearRow(CommandRow);
      PutAt(CommandRow, 1, prompt);
      std::string line = UpperCase(ReadLine(30));
      if (line.empty()) break;
      // The first letter decides, so "zip" sets Z.
      if (letters.find(line[0]) != std::string_view::npos) {
        value = line[0];
        list_.Unsaved = true;
        break;
      }
      ClearRow(CommandRow + 2);
      PutAt(CommandRow + 2, 1, "Sorry, your entry is invalid.");
    }
    ClearRow(CommandRow);
    ClearRow(CommandRow + 2);
  }

  template <typename T>
  void Toggle(T& flag) {
    // Also serves number fields: a NewsMode of 2 becomes 0, then 1 on the next press.
    flag = flag ? 0 : 1;
    list_.Unsaved = true;
  }

  // The numbers are those ShowRecord prints beside the fields; the two must change together.
  void Field(int n) {
    ControlRecord& r = Rec();
    switch (n) {
      case 1: NumberEntry("Enter maximum QWK packet size in K bytes. ", 1, 32767, r.MaxPacketK); break;
      case 2: NumberEntry("Enter maximum number of messages per QWK packet. ", 1, 32767, r.MaxPerPacket); break;
      case 3: NumberEntry("Enter maximum number of messages per conference. ", 1, 32767, r.MaxPerConference); break;
      case 4: NumberEntry("Enter joining message offset. ", 0, 32767, r.JoinOffset); break;
      case 5: Toggle(r.ListNewFiles); break;
      case 6: Toggle(r.NewBulletins); break;
      case 7: Toggle(r.SendWelcome); break;
      case 8: Toggle(r.NewsMode); break;
      case 9: Toggle(r.SendGoodbye); break;
      case 10: LetterEntry("Z)ip A)rj L)zh? ", "ZAL", r.Archiver); break;
      case 11:
        LetterEntry("Z)modem X)modem Y)modem Ymodem(B)atch Ymodem(G) H)S/Link? ", "ZXYBGH", r.Protocol);
        break;
      case 12: Toggle(r.AutoDownload); break;
      case 13: Toggle(r.AutoLogoff); break;
      case 14: {
        // The field is one byte and NumberEntry stores 16 bits, so the entry goes through a copy;
        // 5 to 90 fits back.
        uint16_t timeout = r.PromptTimeout;
        NumberEntry("Enter timeout duration. ", 5, 90, timeout);
        r.PromptTimeout = static_cast<uint8_t>(timeout);
        break;
      }
      case 15: Toggle(r.ZeroPacket); break;
      case 16: Toggle(r.SendOwnReplies); break;
      case 17: Toggle(r.SendNdx); break;
      case 18: Toggle(r.JoinedOnlyDat); break;
    }
  }

  void Find() {
    const int row = CursorRow();
    ClearRow(row);
    for (;;) {
      Put("Enter user name to find: ");
      std::string name = ReadLine(30);
      if (name.empty()) return;
      std::string key = UpperCase(name);
      for (size_t i = 0; i < list_.Users.size(); ++i) {
        // The whole name must match, in upper case as the records hold it; the first match wins.
        if (list_.Users[i].Record.UserName == key) {
          list_.Current = i;
          return;
        }
      }
      ClearRow(row);
      Put(Capitalise(key) + " - Not found.   ");
    }
  }

  void ListHeader() {
    ShowTitle();
    PutAt(3, 1, "Del   Date      Uses   QwkDn   MsgUp   Name");
    PutAt(4, 1, std::string(65, '\xC4'));
  }

  void List() {
    ListHeader();
    int row = 5, onPage = 0;
    for (const UserNode& node : list_.Users) {
      const ControlRecord& r = node.Record;
      PutAt(row, 2, node.Marked ? "X" : " ");
      PutAt(row, 7, StampDate(country_, r.LastUsed));
      PutAt(row, 17, std::to_string(r.TimesUsed));
      PutAt(row, 24, std::to_string(r.KbDownloaded));
      PutAt(row, 32, std::to_string(r.MsgsUploaded));
      PutAt(row, 40, Capitalise(r.UserName));
      ++row;
      // 19 lines fill rows 5 to 23, and the question stands in row 25. With exactly 19 users it is
      // still asked, then an empty page shows the end line.
      if (++onPage == 19) {
        PutAt(row + 1, 1, "More? [Y/n] ");
        int key = ReadKey();
        if (key == 'N' || key == 'n') return;
        ListHeader();
        row = 5;
        onPage = 0;
      }
    }
    PutAt(row + 1, 1, "End of list.  Press any key... ");
    ReadKey();
  }

  void GlobalDelete() {
    erase();
    int row = 1;
    PutAt(row++, 1, "Currently, only a global delete is available.");
    ++row;
    PutAt(row++, 1, "A user will be marked for deletion if both the number of uses *and*");
    PutAt(row++, 1, "the number of messages uploaded is less than or equal to those supplied.");
    // value holds the default and then the answer. The order is that of GlobalRule's fields, which
    // are filled by position below.
    struct Question {
      const char* text;
      long value;
      const char* unit;
      const char* single;
    } questions[3] = {
        {"Number of uses at or below which a user is to be deleted.", 1, " uses.", " use."},
        {"Number of messages uploaded at or below which a user is to be deleted.", 0, " messages.",
         " message."},
        {"Number of days grace to give users that match the above criteria.", 30, " days.", " day."},
    };
    for (Question& q : questions) {
      ++row;
      PutAt(row++, 1, q.text);
      const std::string prompt = "Default is [" + std::to_string(q.value) + "]: ";
      // This overload works on a plain long and leaves Unsaved alone; Enter keeps the default. Its
      // error row, two below, is where the next question goes, and it is cleared on return.
      NumberEntry(prompt, row, 0, 32767, q.value);
      At(row, static_cast<int>(prompt.size()) + 1);
      clrtoeol();
      Put("Set to " + std::to_string(q.value) + (q.value == 1 ? q.single : q.unit));
      ++row;
    }
    GlobalRule rule{static_cast<int32_t>(questions[0].value), static_cast<int32_t>(questions[1].value),
                    static_cast<int32_t>(questions[2].value)};
    size_t marked = MarkByRule(list_, rule, std::time(nullptr));
    ++row;
    if (marked > 0) {
      PutAt(row++, 1, std::to_string(marked) + " of " + std::to_string(list_.UserCount()) +
                          (list_.UserCount() == 1 ? " record" : " records") + " marked for deletion.");
      ++row;
      PutAt(row++, 1, "Use the S)ave option to delete these records from the KAVEL.CTL file.");
      // Set just when a record was marked, so a rule that hits nobody does not make Quit ask.
      list_.Unsaved = true;
    } else {
      PutAt(row++, 1, "No records marked for deletion.");
    }
    ++row;
    PutAt(row, 1, "Press ENTER to continue: ");
    WaitEnter();
  }

  void Save() {
    SaveUserList(list_, unit_, "");
    PutAt(CursorRow() + 2, 1, "New KAVEL.CTL successfully written.   Press ENTER to continue: ");
    WaitEnter();
  }

  std::optional<int> Quit() {
    if (!list_.Unsaved) return 0;
    const int row = CursorRow();
    ClearRow(row);
    PutAt(row, 1, "The changes made have not been saved.  R)eturn S)ave and quit or Q)uit: ");
    for (;;) {
      int key = ReadKey();
      if (key >= 'a' && key <= 'z') key -= 32;
      if (key != 'R' && key != 'S' && key != 'Q') continue;
      Put(std::string(1, static_cast<char>(key)));
      if (key == 'R') return std::nullopt;
      // Save returns after its Enter prompt, then the program ends; a ToolExit from it passes over
      // the return and ends the run with its own code.
      if (key == 'S') Save();
      return 0;
    }
  }

  UserList& list_;
  const CountryDates& country_;
  GtUser1 unit_;
};

}  // namespace

int RunKvUser() {
  const CountryDates country = ReadCountryDates();
  UserList list;
  try {
    // Loaded before curses starts, so a failure can be printed as ordinary text.
    list = LoadUserList("KAVEL.CTL");
  } catch (const ToolExit& e) {
    std::printf("%s\n%s", Title.c_str(), e.message.c_str());
    return e.code;
  }

  // Must come before initscr, as curses takes the character encoding from the locale set then.
  std::setlocale(LC_CTYPE, "");
  if (!initscr()) {
    std::printf("%s\nKVUSER needs a terminal.\n", Title.c_str());
    return 1;
  }
  // In raw mode Ctrl-C arrives as a key instead of a signal, so it cannot end the program with the
  // terminal still in curses mode.
  raw();
  noecho();
  nonl();
  // Turns the escape sequences of arrow keys into single KEY_ codes, as ReadCommandKey expects.
  keypad(stdscr, TRUE);
  set_escdelay(50);
  if (has_colors() && start_color() == OK) {
    init_pair(GreyPair, COLOR_WHITE, COLOR_BLACK);
    init_pair(BlinkPair, COLOR_BLACK, COLOR_WHITE);
    // Makes erase and clrtoeol fill with this pair as well.
    bkgdset(COLOR_PAIR(GreyPair));
  }
  int code = 0;
  std::string message;
  try {
    code = Editor(list, country).Run();
  } catch (const ToolExit& e) {
    code = e.code;
    message = e.message;
  }
  // Reached after a ToolExit too, since it is caught above; the message follows on the restored
  // screen, where it stays visible.
  endwin();
  if (!message.empty()) std::fputs(message.c_str(), stdout);
  return code;
}

}  // namespace kavel
