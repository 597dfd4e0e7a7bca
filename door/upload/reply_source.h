// Where an upload's replies come from: one source per packet format (the
// REP's reply file, door/upload/reply_file.h), each handing out its replies
// as values in the board's terms and the text of the reply it handed out
// last. The poster (door/upload/reply_poster.h) takes them whatever their
// format; what a format's files look like stays in its source.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace kavel {

enum class ReplyKind : uint8_t {
  Message,  // to be posted
  Control,  // to the door: its subject, or for "CONFIG" its text lines, are commands
};

// One reply as the packet gives it.
struct Reply {
  ReplyKind Kind = ReplyKind::Message;
  int32_t Conference = 0;  // the number of the conference it is for; 0 a mailbox
  bool Private = false;
  std::string Date;  // "MM-DD-YY" (8 characters)
  std::string Time;  // "HH:MM" (5 characters)
  std::string From;       // trailing blanks removed
  std::string Addressee;  // To, trailing blanks removed, upper case
  std::string Subject;    // trailing blanks removed
  // The To and Subject whose first 16 characters the log line shows.
  std::string LoggedTo, LoggedSubject;
  // A longer name than From beside it (QWKE's From: line): it must name
  // the caller too.
  bool HasFromLine = false;
  std::string FromLine;
  uint16_t Reference = 0;  // the message it answers; 0 none
};

// The text of the reply a source handed out last.
class ReplyText {
 public:
  virtual ~ReplyText() = default;
  // The next line, cut to 255 characters. At the text's end atEnd is set
  // and what follows the last line end comes back.
  virtual std::string NextLine(bool& atEnd) = 0;
  // Hands the lines from here on, as NextLine would, to `line` until it
  // returns false or the text ends; the text stays where it was.
  virtual void ReadAhead(const std::function<bool(const std::string& line)>& line) = 0;
  // The line an address line is looked for in: the text's next line as
  // the format lets it be read without reading on.
  virtual std::string FirstLine() = 0;
  // Passes over the rest of the text.
  virtual void SkipText() = 0;
};

class ReplySource {
 public:
  virtual ~ReplySource() = default;
  // The next reply, nullopt after the last. Its text is Text() until the
  // next call; whatever was read of it, the next reply starts after it.
  virtual std::optional<Reply> NextReply() = 0;
  virtual ReplyText& Text() = 0;
  // After the last reply: the source lets go of its files.
  virtual void Finish() = 0;
};

}  // namespace kavel
