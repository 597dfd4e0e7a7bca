// Reply files laid out block by block as offline readers write them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kavel::test {

inline constexpr char BoardId[] = "TESTBBS";
inline constexpr char ReplyPath[] = "C:\\KAVEL1.WRK\\TESTBBS.MSG";

// One reply as a reader writes it. Text lines end in E3h; RawText, when set,
// is the text stream as it is (no E3h added).
struct Reply {
  char Status = ' ';
  std::string Conference = "1";
  std::string Date = "03-07-96", Time = "09:05";
  std::string To = "ALL", From = "JOHN DOE", Subject = "Hello";
  std::string Reference;
  std::vector<std::string> Lines = {"Hello there."};
  std::optional<std::string> RawText;
  std::optional<std::string> Blocks;  // the block count field, when not the true one
};

inline std::string Field(std::string s, size_t w) {
  s.resize(w, ' ');
  return s;
}

inline std::string PadBlocks(std::string text) {
  if (text.size() % 128) text.append(128 - text.size() % 128, ' ');
  return text;
}

inline std::string ReplyBlocks(const Reply& r) {
  std::string text;
  if (r.RawText) {
    text = *r.RawText;
  } else {
    for (const std::string& l : r.Lines) text += l + "\xE3";
  }
  text = PadBlocks(text);
  std::string header;
  header += r.Status;
  header += Field(r.Conference, 7) + Field(r.Date, 8) + Field(r.Time, 5) + Field(r.To, 25) +
            Field(r.From, 25) + Field(r.Subject, 25) + std::string(12, ' ') +
            Field(r.Reference, 8) +
            Field(r.Blocks ? *r.Blocks : std::to_string(1 + text.size() / 128), 6);
  header += '\xE1';
  header += std::string(5, '\0');
  return header + text;
}

inline std::string ReplyFile(const std::vector<Reply>& replies, std::string id = BoardId) {
  std::string file = Field(id, 128);
  for (const Reply& r : replies) file += ReplyBlocks(r);
  return file;
}

}  // namespace kavel::test
