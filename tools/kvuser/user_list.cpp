/*
 * Loads KAVEL.CTL into memory, marks records for deletion, writes the survivors to a new file and
 * formats names, dates and error texts for display. Each record is kept twice, as raw bytes and
 * decoded, so that a save can merge edits into the original bytes. Failures of loading and saving
 * leave as a thrown ToolExit with its text already built, so a normal return means the work was
 * done. Marks set between load and save decide which records are left out.
 */
#include "tools/kvuser/user_list.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "door/records/bytes.h"
#include "platform/dos.h"
#include "tools/gtuser1/gtuser1.h"
#include "tools/gtuser1/tool_exit.h"
#include "tools/gtuser1/tool_files.h"

namespace kavel {

namespace {

std::string Pad2(int v, char fill) {
  std::string s = std::to_string(v);
  while (s.size() < 2) s.insert(s.begin(), fill);
  return s;
}

// An empty directory gives the bare name, which also keeps back() off an empty string.
std::string InDir(std::string_view dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  std::string path(dir);
  if (path.back() != '\\' && path.back() != '/') path += '\\';
  return path + std::string(name);
}

[[noreturn]] void Fail(int number, std::string_view file = {}, std::string_view facts = {}) {
  throw ToolExit{number, KvUserErrorText(number, file, facts)};
}

// A file the tool cannot open or write: the DOS name, then the Linux path
// and the system's reason.
[[noreturn]] void FileFail(int number, std::string_view shown, std::string_view path, dos::Result code) {
  // Taken before any other call, since library calls may overwrite errno.
  int err = errno;
  Fail(number, shown, dos::ErrorFacts(path, code, err));
}

}  // namespace

CountryDates ReadCountryDates() {
  CountryDates c;
  int order;
  char dateSep, timeSep;
  // The locals have no value unless the call succeeds; on failure the struct's own defaults stand.
  if (dos::CountryInfo(order, dateSep, timeSep)) {
    c.Order = order;
    c.DateSep = dateSep;
    c.TimeSep = timeSep;
  }
  return c;
}

std::string StampDate(const CountryDates& c, uint32_t stamp) {
  // The top seven bits count years from 1980: 16 gives 1996, shown as 96, and 25 gives 2005, shown
  // as 05.
  const int year = static_cast<int>((stamp >> 25) + 1980) % 100;
  const int month = static_cast<int>((stamp >> 21) & 15);
  const int day = static_cast<int>((stamp >> 16) & 31);
  int fields[3];
  // Any order other than 0 or 2 is laid out day first.
  if (c.Order == 0) fields[0] = month, fields[1] = day, fields[2] = year;
  else if (c.Order == 2) fields[0] = year, fields[1] = month, fields[2] = day;
  else fields[0] = day, fields[1] = month, fields[2] = year;
  return Pad2(fields[0], ' ') + c.DateSep + Pad2(fields[1], '0') + c.DateSep + Pad2(fields[2], '0');
}

// The hour sits in bits 11 to 15 and the minute in bits 5 to 10; the seconds below them are not
// shown.
std::string StampTime(const CountryDates& c, uint32_t stamp) {
  const int hour = static_cast<int>((stamp >> 11) & 31);
  const int minute = static_cast<int>((stamp >> 5) & 63);
  return Pad2(hour, ' ') + c.TimeSep + Pad2(minute, '0');
}

std::string Capitalise(std::string_view name) {
  auto lower = [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch + 32) : ch; };
  auto upper = [](char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : ch; };
  std::string out;
  size_t start = 0;
  while (start < name.size()) {
    size_t end = name.find(' ', start);
    // The space stays with the word before it, so joining the words keeps the spacing, doubled
    // spaces included.
    end = end == std::string_view::npos ? name.size() : end + 1;
    std::string word;
    for (size_t i = start; i < end; ++i) word += lower(name[i]);
    word[0] = upper(word[0]);
    // The first letter must be raised by now for the prefix to match: "MCDONALD" goes through
    // "mcdonald" and "Mcdonald" to "McDonald".
    if (word.rfind("Mac", 0) == 0 && word.size() > 3) word[3] = upper(word[3]);
    else if (word.rfind("Mc", 0) == 0 && word.size() > 2) word[2] = upper(word[2]);
    out += word;
    start = end;
  }
  return out;
}

std::string KvUserErrorText(int number, std::string_view file, std::string_view facts) {
  std::string message;
  switch (number) {
    case 1: message = " - Cannot open file: " + std::string(file); break;
    case 3: message = " - Unable to rename: " + std::string(file); break;
    case 4: message = " - Incorrect KAVEL.CTL version."; break;
    case 5: message = " - Not enough memory to load user list."; break;
    case 6: message = " - No user records in KAVEL.CTL!"; break;
    default: message = " - Unknown KVUSER error!"; break;
  }
  return "\n\n*** ERROR: " + std::to_string(number) + message + "\n" + (facts.empty() ? "" : std::string(facts) + "\n");
}

// Raw is decoded and encoded again to serve as the baseline. Only bytes that differ between that
// and the edited record are stored, so whatever the codec does not carry through keeps its value
// from Raw.
void EncodeNode(const UserNode& node, uint8_t* out) {
  ControlRecord loaded;
  DecodeControlRecord(node.Raw, loaded);
  uint8_t before[ControlRecordSize], now[ControlRecordSize];
  EncodeControlRecord(loaded, before);
  EncodeControlRecord(node.Record, now);
  std::memcpy(out, node.Raw, ControlRecordSize);
  for (size_t i = 0; i < ControlRecordSize; ++i)
    if (before[i] != now[i]) out[i] = now[i];
  // A shorter name leaves no stale characters after its new length.
  if (loaded.UserName != node.Record.UserName) std::memcpy(out, now, 31);
}

UserList LoadUserList(std::string_view path) {
  std::string start;
  dos::Result code;
  if (!ReadFileStart(path, 30, start, &code)) FileFail(1, path, path, code);
  // Too short for the revision text, a length byte and up to 29 characters, so it counts as having
  // no users rather than a wrong version.
  if (start.size() < 30) Fail(6);
  const auto* head = reinterpret_cast<const uint8_t*>(start.data());
  if (GetPString(head, 0, 29) != RevisionText) Fail(4);

  DataFile file;
  if (dos::Result e = OpenToolFile(file, path, ControlRecordSize, false); e.Failed()) FileFail(1, path, path, e);
  UserList list;
  try {
    const uint32_t count = file.RecordCount();
    uint8_t buf[ControlRecordSize];
    for (uint32_t i = 0; i < count; ++i) {
      if (file.ReadRecord(i, buf).Failed()) break;
      UserNode node;
      std::memcpy(node.Raw, buf, ControlRecordSize);
      DecodeControlRecord(buf, node.Record);
      node.Position = i;
      if (i == 0) list.Header = node;
      else list.Users.push_back(node);
    }
  } catch (const std::bad_alloc&) {
    CloseToolFile(file);
    Fail(5);
  }
  CloseToolFile(file);
  // A header alone is refused, so a returned list has at least one user; Current = 0 and the wrap
  // in Previous() rely on that.
  if (list.Users.empty()) Fail(6);
  return list;
}

size_t MarkByRule(UserList& list, const GlobalRule& rule, time_t now) {
  // Widened before multiplying, as 30000 days make 2,592,000,000 seconds, too many for 32 signed
  // bits. Packed stamps hold the year highest and then ever smaller units, so they compare as
  // plain integers.
  const uint32_t cutoff = dos::PackStamp(now - static_cast<time_t>(rule.Days) * 86400);
  size_t marked = 0;
  for (UserNode& node : list.Users) {
    const ControlRecord& r = node.Record;
    // All three limits are inclusive and must hold together; the assignment also replaces marks
    // set earlier.
    node.Marked = r.TimesUsed <= rule.Uses && r.MsgsUploaded <= rule.Messages && r.LastUsed <= cutoff;
    if (node.Marked) ++marked;
  }
  return marked;
}

void SaveUserList(UserList& list, GtUser1& unit, std::string_view dir) {
  const std::string ctlPath = InDir(dir, "KAVEL.CTL");
  const std::string oldPath = InDir(dir, "KAVEL.OLD");

  // The host's files are read before anything is renamed, so a missing
  // USER.IDX leaves KAVEL.CTL as it was.
  std::vector<std::string> dropFiles;
  for (const UserNode& node : list.Users) {
    // The lookup leaves its match in unit.FoundUser, so the stamp is used before the next search.
    // A marked user unknown to the host still loses the record, but no files are queued.
    if (!node.Marked || !FindHostUser(unit, node.Record.UserName)) continue;
    // The conference settings, and the packet format and the Blue Wave
    // packet digit the door keeps beside them.
    for (const char* ext : {".CTL", ".FMT", ".BWN"})
      dropFiles.push_back(InDir(dir, "KAVELUSR\\" + std::to_string(unit.FoundUser.UserStamp) + ext));
  }

  (void)dos::DeleteFile(oldPath);  // there is none the first time; the rename says what matters
  if (dos::Result e = dos::RenameFile(ctlPath, oldPath); e.Failed()) FileFail(3, "KAVEL.CTL", ctlPath, e);

  DataFile file;
  if (dos::Result e = OpenToolFile(file, ctlPath, ControlRecordSize, true); e.Failed()) FileFail(1, "KAVEL.CTL", ctlPath, e);
  uint8_t buf[ControlRecordSize];
  uint32_t next = 0;
  dos::Result error;
  EncodeNode(list.Header, buf);
  error = file.WriteRecord(next++, buf);
  for (const UserNode& node : list.Users) {
    // Marked records leave no gap, because next advances only on a write: with user 2 of 3 marked,
    // user 3 becomes record 2. After a failed write the rest are skipped, which preserves the
    // first error.
    if (node.Marked || error.Failed()) continue;
    EncodeNode(node, buf);
    error = file.WriteRecord(next++, buf);
  }
  CloseToolFile(file);
  // A short write would leave a file the door reads as fewer users: say
  // so rather than report success; the previous file is in KAVEL.OLD.
  if (error.Failed()) FileFail(1, "KAVEL.CTL", ctlPath, error);
  // Done last, so a failed rename, open or write has already thrown and the settings files are
  // still there.
  for (const std::string& path : dropFiles) (void)dos::DeleteFile(path);  // a caller without settings has none
  list.Unsaved = false;
}

}  // namespace kavel
