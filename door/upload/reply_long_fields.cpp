/*
 * Takes the labelled name and subject lines off the top of a reply's text and puts their values
 * into the Reply. Each line is read through a look-ahead first, and the reader is moved only when
 * the line belongs to the block of labels, so the first ordinary line is still unread for whoever
 * reads the text next.
 */
#include "door/upload/reply_long_fields.h"

#include <string>

#include "door/core/context.h"
#include "door/records/text_helpers.h"
#include "door/upload/reply_file.h"
#include "door/upload/reply_source.h"

namespace kavel {

namespace {

enum class LongField { None, From, To, Subject };

// The field a line gives, and its value (trailing blanks removed).
LongField FieldOf(std::string_view line, std::string& value) {
  static constexpr std::pair<std::string_view, LongField> Labels[] = {
      {"FROM:", LongField::From}, {"TO:", LongField::To}, {"SUBJECT:", LongField::Subject}};
  for (const auto& [label, field] : Labels) {
    if (line.size() < label.size() || UpperText(line.substr(0, label.size())) != label) continue;
    std::string_view rest = line.substr(label.size());
    // One blank at most is removed; further ones stay part of the value.
    if (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
    value = TrimRight(rest);
    if (value.size() > LongestLongField) value.resize(LongestLongField);
    return field;
  }
  return LongField::None;
}

}  // namespace

bool NamesCaller(const Context& ctx, std::string_view name) {
  const std::string upper = UpperText(name);
  std::string whole = UpperText(ctx.session.CallerName);
  // FieldOf cuts a From: value to the same length, so a longer caller name has to be cut too or it
  // would never match.
  if (whole.size() > LongestLongField) whole.resize(LongestLongField);
  return upper == ctx.session.CallerToName || upper == whole;
}

void ReadLongFields(ReplyFile& reader, Reply& reply) {
  bool any = false;
  for (bool atEnd = false; !atEnd;) {
    ReplyLookAhead ahead = reader.LookAhead();
    const std::string line = ahead.NextLine(atEnd);
    std::string value;
    const LongField field = FieldOf(line, value);
    if (field == LongField::None) {
      // The empty line that ends them goes with them; any other line is
      // the text's first.
      if (any && line.empty()) reader.MoveTo(ahead);
      return;
    }
    reader.MoveTo(ahead);
    any = true;
    // The line still counts as read, but the header's value stands.
    if (value.empty()) continue;  // nothing to replace the header's with
    switch (field) {
      case LongField::From:
        // Kept beside the header's From and not in place of it, because the poster checks both
        // against the caller.
        reply.HasFromLine = true;
        reply.FromLine = value;
        break;
      case LongField::To:
        reply.Addressee = UpperText(value);
        reply.LoggedTo = reply.Addressee;
        break;
      case LongField::Subject:
        reply.Subject = value;
        reply.LoggedSubject = value;
        break;
      case LongField::None:
        break;
    }
  }
}

}  // namespace kavel
