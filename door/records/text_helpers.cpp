// The string helpers the data files and screens share.
#include "door/records/text_helpers.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <ctime>

#include "platform/dos.h"

namespace kavel {
namespace {

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char Lower(char c) { return IsUpper(c) ? static_cast<char>(c + 32) : c; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Upper-cases the character after the first " " + prefix, when one follows.
void CapitaliseAfter(std::string& s, std::string_view prefix) {
  // The leading space keeps a match from starting at the first character: "Ann Mcrae" becomes "Ann
  // McRae", but a bare "Mcrae" stays.
  std::string key = " " + std::string(prefix);
  size_t at = s.find(key);
  if (at != std::string::npos && at + key.size() < s.size())
    s[at + key.size()] = Upper(s[at + key.size()]);
}

}  // namespace

std::string UpperText(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Upper(c);
  return out;
}

// Case is mapped on the first argument only, so a lower-case letter in `upper` can't match.
bool UpperEquals(std::string_view s, std::string_view upper) {
  if (s.size() != upper.size()) return false;
  for (size_t i = 0; i < s.size(); ++i)
    if (Upper(s[i]) != upper[i]) return false;
  return true;
}

// A field without a NUL yields all n bytes; nothing past the field is read.
std::string FieldText(const uint8_t* field, size_t n) {
  const char* p = reinterpret_cast<const char*>(field);
  size_t len = 0;
  while (len < n && p[len] != '\0') ++len;
  return std::string(p, len);
}

void StoreField(std::string_view s, uint8_t* field, size_t n) {
  if (n == 0) return;
  // One byte is reserved for the closing NUL: in a field of 4, "ABCDE" is stored as "ABC". Zeroing
  // the tail also removes what a longer earlier value left there.
  size_t len = std::min(s.size(), n - 1);
  std::memcpy(field, s.data(), len);
  std::memset(field + len, 0, n - len);
}

std::string NumberText(int64_t v) { return std::to_string(v); }

// Invalid text gives 0, so a caller can't tell it from a real "0". Leading spaces are skipped, but
// a trailing one makes the text invalid: " 12" is 12, "12 " is 0.
int32_t TextNumber(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  if (i == s.size()) return 0;
  int64_t value = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return 0;
    value = value * 10 + (s[i] - '0');
    // Testing after each digit keeps long input from overflowing the 64-bit value. The limit is
    // one above INT32_MAX so that "-2147483648" passes; the range test below then rejects the same
    // digits without the minus.
    if (value > static_cast<int64_t>(INT32_MAX) + 1) return 0;
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return 0;
  return static_cast<int32_t>(value);
}

std::string ProperName(std::string_view s) {
  std::string name;
  // Runs of spaces shrink to one; a leading run keeps one space too.
  for (char c : s)
    if (!(c == ' ' && !name.empty() && name.back() == ' ')) name += c;
  if (name.empty()) return name;
  name[0] = Upper(name[0]);
  for (size_t i = 1; i < name.size(); ++i) {
    name[i] = Upper(name[i]);
    // Letters are raised first, then lowered unless a separator precedes them: "o'neil-SMITH"
    // becomes "O'Neil-Smith".
    if (!std::strchr("_.-' ", name[i - 1]) && IsUpper(name[i])) name[i] = Lower(name[i]);
  }
  CapitaliseAfter(name, "Mc");
  CapitaliseAfter(name, "Mac");
  return name;
}

int32_t SecondsToday() {
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  // Local time, so 01:02:03 gives 3723 and the count starts again at midnight.
  return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

std::string TrimRight(std::string_view s) {
  size_t end = s.size();
  while (end > 0 && IsBlank(s[end - 1])) --end;
  return std::string(s.substr(0, end));
}

std::string TrimLeft(std::string_view s) {
  size_t start = 0;
  while (start < s.size() && IsBlank(s[start])) ++start;
  return std::string(s.substr(start));
}

std::string PadRight(std::string_view s, size_t w) {
  std::string out(s);
  if (out.size() < w) out.append(w - out.size(), ' ');
  return out;
}

std::string PadLeft(std::string_view s, size_t w) {
  if (s.size() >= w) return std::string(s);
  return std::string(w - s.size(), ' ') + std::string(s);
}

std::string ZeroPad(std::string_view s, size_t w) {
  if (s.size() >= w) return std::string(s);
  return std::string(w - s.size(), '0') + std::string(s);
}

// Text made up of zeros alone comes back empty.
std::string StripZeros(std::string_view s) {
  size_t start = 0;
  while (start < s.size() && s[start] == '0') ++start;
  return std::string(s.substr(start));
}

std::string HexWord(uint16_t v) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::string out(4, '0');
  // Digits are filled from the right, lowest four bits first: 0x1A gives "001A".
  for (int i = 3; i >= 0; --i, v >>= 4) out[i] = Digits[v & 15];
  return out;
}

// The extension brings its own dot: "A.B.TXT" with ".NDX" gives "A.B.NDX".
std::string ChangeExtension(std::string_view path, std::string_view ext) {
  size_t dot = path.rfind('.');
  std::string out(dot == std::string_view::npos ? path : path.substr(0, dot));
  return out + std::string(ext);
}

}  // namespace kavel
