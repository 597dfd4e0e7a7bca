// Records of a Blue Wave reply packet for the upload tests, written with
// the format's independent fixture: a UPL header as MultiMail writes it and
// a public reply of the caller John Doe to All.
#pragma once

#include <string>

#include "fixtures/lib/bluewave_fixture.h"

namespace kavel::test {

namespace bw = fixture::bluewave;

inline constexpr int32_t ReplyWrittenAt = 1798798500;  // the reader's time of writing

inline bw::UplHeader ReplyHeader(std::string login = "John Doe", std::string alias = "") {
  bw::UplHeader h;
  h.VerNum = "\x26\x24\x2B\x28";  // "0.52" as MultiMail shifts it
  h.ReaderMinor = 52;
  h.ReaderName = "MultiMail/Linux";
  h.ReaderTear = "MultiMail/Linux";
  h.LoginName = std::move(login);
  h.AliasName = std::move(alias);
  return h;
}

inline bw::Upl ReplyRecord(std::string tag, std::string file, std::string subject = "Hello") {
  bw::Upl r;
  r.From = "John Doe";
  r.To = "All";
  r.Subj = std::move(subject);
  r.UnixDate = ReplyWrittenAt;
  r.FileName = std::move(file);
  r.EchoTag = std::move(tag);
  return r;
}

}  // namespace kavel::test
