// What the download and the new-mail check share: which message of a
// conference a caller gets, the abort keys, and a strictly forward reader
// of MESSAGE.CTL that fetches the headers many at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/data/file_access.h"
#include "door/data/message_base.h"

namespace kavel {

struct Context;
struct Conference;

// "SKP", "YOU", "Y/A", "ALL".
std::string_view ScanModeText(uint8_t mode);

// To the caller by name, to every reader (0x15), or from the caller.
bool PersonalMessage(const Context& ctx, const MessageHeader& header);
// The host To, NUL-trimmed and upper-cased, equals the caller's name.
bool ToCallerByName(const Context& ctx, const MessageHeader& header);
// Whether the caller gets the message in a conference of this scan mode.
bool SelectMessage(const Context& ctx, const Conference& conference, const MessageHeader& header);

// A waiting key (local or remote) that stops a scan: Ctrl-C, Ctrl-K,
// Ctrl-X, Esc or space. Other keys are read and dropped.
bool ScanAbortKey(Context& ctx);

// Reads the headers after a message number to the end of the file, once,
// in file order; Status can be rewritten in place for the header just read.
class HeaderScan {
 public:
  HeaderScan(Context& ctx, const Conference& conference);
  ~HeaderScan();
  HeaderScan(const HeaderScan&) = delete;
  HeaderScan& operator=(const HeaderScan&) = delete;

  // Positions after message `lastRead` (at least the base's low number).
  void Start(uint16_t lastRead);
  // The next header; false at the end of the file.
  bool Next(MessageHeader& header);
  // Number of the header Next returned last (its record position).
  uint16_t Number() const { return number_; }
  // The last message number the file holds now.
  uint16_t Last() const;
  uint16_t Low() const { return low_; }
  // Writes only the Status byte of the header just read, so a reply link
  // another node records meanwhile is not overwritten.
  void RewriteStatus(uint8_t status);
  void Close();

 private:
  bool Fill();

  Context& ctx_;
  DataFile base_;
  uint16_t low_ = 0;
  uint32_t next_ = 0;       // record index of the next header
  uint32_t count_ = 0;      // records in the file when last looked
  std::string chunk_;
  uint32_t chunkFirst_ = 0; // record index of chunk_[0]
  uint32_t chunkRecords_ = 0;
  uint16_t number_ = 0;
};

}  // namespace kavel
