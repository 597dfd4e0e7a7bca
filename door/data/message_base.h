// A conference's message base in the host's files: MESSAGE.CTL (one
// 128-byte header per message, record i holding message low + i) and the
// texts in GTMSGS\nnnnn.MES (message_text.h). Shared with the host and the
// other nodes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "door/data/file_access.h"
#include "door/records/message_header.h"
#include "platform/dos.h"

namespace kavel {

struct Context;
struct Conference;

// Opens the conference's MESSAGE.CTL (creating the base when it is missing)
// and sets the entry's Low and High. I/O errors are fatal.
void OpenConferenceBase(Context& ctx, Conference& conf);

// The same for one post, which keeps `base` open through its duplicate
// check and its append: the open does not wait for another node's lock,
// since a post reads only whole records (others append a header in one
// write, after its text) and takes the lock itself for the append.
void OpenBaseToPost(Context& ctx, Conference& conf, DataFile& base);

// Header of message `number` from an open MESSAGE.CTL whose record 0 holds
// `low`. I/O errors (also a number outside the file) are fatal.
void ReadHeaderFrom(Context& ctx, const DataFile& base, uint16_t low, uint16_t number,
                    MessageHeader& header);
// The same, opening and closing the conference's MESSAGE.CTL.
void ReadHeader(Context& ctx, const Conference& conf, uint16_t number, MessageHeader& header);

// Posts one message: numbers it from MESSAGE.CTL (record 0 + record count),
// appends marker and lines to its text file, then the header, and links it
// into the Replies of `reference` (0 = none; not recorded when all three
// slots are taken or the reference lies outside the base). A header is
// only ever written after its whole text, so a run that dies in the middle
// leaves no header without a text. Concurrent posters are serialised by
// the whole-file lock of MESSAGE.CTL. Sets header.Number and the entry's
// Low and High; returns the new number. `linked` (optional) tells whether
// the reply link was recorded; `posted` (optional) is counted up the moment
// header and text are both written, so a fatal error after that cannot
// leave a message in the base uncounted.
uint16_t AppendMessage(Context& ctx, Conference& conf, MessageHeader& header,
                       const std::vector<std::string>& lines, uint16_t reference,
                       bool* linked = nullptr, uint16_t* posted = nullptr);
// What the posts of one upload into one base have seen so far of other
// nodes posting there, kept by the poster from post to post.
struct BasePosting {
  // Once another node was seen posting, every later post of the upload
  // makes the text files ahead early, also when it happens to find the
  // lock free and the base as it left it.
  bool OthersSeen = false;
};
// The same into `base`, the conference's MESSAGE.CTL open from
// OpenBaseToPost; closes it. `posting` (optional): the upload's record of
// this base.
uint16_t AppendMessage(Context& ctx, Conference& conf, DataFile& base, MessageHeader& header,
                       const std::vector<std::string>& lines, uint16_t reference,
                       bool* linked = nullptr, uint16_t* posted = nullptr, BasePosting* posting = nullptr);

// Takes the whole-file lock on a file opened without one (mode 0) so that a
// read-modify-write of its records excludes the other nodes; released by
// CloseData. A failure is fatal ("Lock fail [n] on file [path]").
// `meanwhile` (if any) runs now and then while the lock is waited for.
void LockForUpdate(Context& ctx, DataFile& file, const std::function<void()>& meanwhile = nullptr);

// Close a file when the scope ends, also when a fatal error unwinds.
class DataFileCloser {
 public:
  DataFileCloser(Context& ctx, DataFile& file) : ctx_(ctx), file_(file) {}
  ~DataFileCloser();
  DataFileCloser(const DataFileCloser&) = delete;
  DataFileCloser& operator=(const DataFileCloser&) = delete;

 private:
  Context& ctx_;
  DataFile& file_;
};

class TextFileCloser {
 public:
  TextFileCloser(Context& ctx, TextFile& file) : ctx_(ctx), file_(file) {}
  ~TextFileCloser();
  TextFileCloser(const TextFileCloser&) = delete;
  TextFileCloser& operator=(const TextFileCloser&) = delete;

 private:
  Context& ctx_;
  TextFile& file_;
};

}  // namespace kavel
