// Downloads while other nodes post into the same conference: a reply whose
// post is under way goes into the next packet whole, never as a CORRUPTED
// placeholder, and no reply is lost or sent twice.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "door/download/packet_builder.h"
#include "tests/download/download_board.h"
#include "tests/support/two_nodes.h"

namespace kavel::test {
namespace {

using Clock = std::chrono::steady_clock;

// The messages of a MESSAGES.DAT: host number -> text with its 0xE3 line
// ends, the block padding cut off.
std::map<int, std::string> PacketTexts(const std::string& dat) {
  std::map<int, std::string> texts;
  for (size_t at = 128; at + 128 <= dat.size();) {
    std::string head = dat.substr(at, 128);
    if (static_cast<unsigned char>(head[122]) != 0xE1) break;
    int blocks = std::stoi(head.substr(116, 6));
    std::string text = dat.substr(at + 128, size_t(blocks - 1) * 128);
    text.erase(text.find_last_not_of(' ') + 1);
    texts[std::stoi(head.substr(1, 7))] = text;
    at += size_t(blocks) * 128;
  }
  return texts;
}

size_t Records(const DownloadBoard& b, const fixture::Conference& c) {
  std::error_code e;
  auto size = std::filesystem::file_size(b.Native(c.Dir + "\\MESSAGE.CTL"), e);
  return e ? 0 : size / MessageHeaderSize;
}

// A download with the base opened first, as a call's start-up does; then
// the pointer is set where the packet left it, for the next call. The
// packet's texts, or none.
std::map<int, std::string> Download(DownloadBoard& b) {
  Conference& conf = b.ctx.conferences.Entries.front();
  OpenConferenceBase(b.ctx, conf);
  const bool ready = BuildPacket(b.ctx).Result == BuildResult::Ready;
  conf.LastRead = conf.NewLastRead;
  return ready ? PacketTexts(b.Packet("MESSAGES.DAT")) : std::map<int, std::string>{};
}

// The whole-file lock of another program on a file, taken and let go by
// the test; a process forked meanwhile shares it, and is bound by it.
class HeldFile {
 public:
  explicit HeldFile(const std::string& native) : fd_(open(native.c_str(), O_RDWR)) { Set(F_WRLCK); }
  ~HeldFile() {
    Set(F_UNLCK);
    if (fd_ >= 0) close(fd_);
  }
  bool Held() const { return held_; }
  void Let() { Set(F_UNLCK); }

 private:
  void Set(short type) {
    flock range{};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    held_ = fd_ >= 0 && fcntl(fd_, F_OFD_SETLK, &range) == 0 && type == F_WRLCK;
  }
  int fd_;
  bool held_ = false;
};

bool LockedByOther(const std::string& native) {
  int fd = open(native.c_str(), O_RDONLY);
  if (fd < 0) return false;
  flock range{};
  range.l_type = F_RDLCK;
  range.l_whence = SEEK_SET;
  const bool locked = fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
  close(fd);
  return locked;
}

// Another node's post of message 10 is held up before its header: a third
// program holds 00001.MES all through the first download, so the poster
// waits for the text file's lock while it keeps MESSAGE.CTL locked. Or the
// last message of the base has no text at all. Or a post cut short left
// its text in 00001.MES without a header, and a post after the first
// download replaces it.
TEST(PostUnderWay, GoesIntoThisPacketOrTheNextWhole) {
  enum class After { Nothing, HeldPost, CutShort };
  struct Case {
    const char* what;
    After after;
    bool textless;    // the last header has no text
    bool fileGone;    // and its text file is missing too
    int firstPacket;  // messages in the first packet
  };
  const std::vector<Case> cases = {
      {"a post held up through the download", After::HeldPost, false, false, 9},
      {"a damaged last message", After::Nothing, true, false, 10},
      {"a damaged last message in a file of its own", After::Nothing, true, true, 11},
      {"a post cut short before its header", After::CutShort, false, false, 9},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    DownloadBoard b;
    auto& c = b.board.AddConference(1, "General");
    AddMessages(c, k.fileGone ? 10 : 9);
    if (k.textless) c.AddMessage("Ann Lee", "All", "Lost").WriteText = false;
    b.Ready();
    const std::string firstFile = b.Native(c.Dir + "\\GTMSGS\\00001.MES");
    if (k.fileGone) std::filesystem::remove(b.Native(c.Dir + "\\GTMSGS\\00002.MES"));
    if (k.after == After::CutShort)
      WriteFile(firstFile, ReadFile(firstFile) + "\x18SOM9\r\n;rep:1,0\r\nthe text of a post cut sh");
    b.Join(1);
    const std::string ctl = b.Native(c.Dir + "\\MESSAGE.CTL");

    MessageHeader h;
    h.From = "Bob Ray";
    h.To = "All";
    h.Subject = "Reply";
    std::unique_ptr<HeldFile> third;
    std::unique_ptr<NodeProcess> poster;
    if (k.after == After::HeldPost) {
      third = std::make_unique<HeldFile>(firstFile);
      ASSERT_TRUE(third->Held());
      poster = std::make_unique<NodeProcess>([&] {
        b.ctx.session.SharingRetries = 10000;
        AppendMessage(b.ctx, b.ctx.conferences.Entries.front(), h, {"the reply's text"}, 0);
        return 0;
      });
      const auto limit = Clock::now() + std::chrono::seconds(10);
      while (!LockedByOther(ctl) && Clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ASSERT_TRUE(LockedByOther(ctl)) << "the poster's lock";
    }

    b.ctx.session.SharingRetries = 100;  // the downloading node's patience with a lock
    std::map<int, std::string> first = Download(b);
    if (third) third->Let();
    if (poster) {
      EXPECT_EQ(poster->Wait(), 0);
    }
    if (k.after == After::CutShort) AppendMessage(b.ctx, b.ctx.conferences.Entries.front(), h, {"the reply's text"}, 0);
    std::map<int, std::string> second = Download(b);

    EXPECT_EQ(first.size(), size_t(k.firstPacket));
    std::map<int, std::string> all = first;
    all.insert(second.begin(), second.end());
    EXPECT_EQ(first.size() + second.size(), all.size()) << "a message in both packets";
    ASSERT_EQ(all.size(), size_t(k.fileGone ? 11 : 10));
    const std::string last = all.rbegin()->second;
    if (k.textless) {
      EXPECT_EQ(last.rfind("CORRUPTED [", 0), 0u) << last;
    } else {
      EXPECT_EQ(last, "the reply's text\xE3");
    }
  }
}

// Four nodes post replies while a fifth downloads again and again: every
// reply arrives once, whole.
TEST(PostUnderWay, EveryReplyPostedDuringDownloadsArrivesOnceWhole) {
  constexpr int Posters = 4;
  constexpr int PerPoster = 150;
  DownloadBoard b;
  auto& c = b.board.AddConference(1, "General");
  AddMessages(c, 3);
  b.Ready();
  b.Join(1);
  b.ctx.session.SharingRetries = 2500;
  const size_t target = Records(b, c) + Posters * PerPoster;

  // Exit codes of the downloading node: 0 all well, 1 a placeholder, 4 a
  // reply twice, 5 a reply missing, 6 no end in sight.
  std::vector<int> codes = RunNodes(Posters + 1, [&](int node) {
    Conference conf = b.ctx.conferences.Entries.front();
    if (node < Posters) {
      for (int i = 0; i < PerPoster; ++i) {
        MessageHeader h;
        h.From = "Poster " + std::to_string(node);
        h.To = "All";
        h.Subject = "Reply " + std::to_string(i);
        AppendMessage(b.ctx, conf, h, {h.From + " reply " + std::to_string(i), "ends here"}, 0);
      }
      return 0;
    }
    std::map<std::string, int> seen;
    const auto limit = Clock::now() + std::chrono::seconds(120);
    for (;;) {
      const bool postsDone = Records(b, c) >= target;  // numbered before this build
      const std::map<int, std::string> texts = Download(b);
      for (const auto& [number, text] : texts) {
        if (text.find("CORRUPTED") != std::string::npos) return 1;
        if (number > 3 && ++seen[text] > 1) return 4;
      }
      if (postsDone && texts.empty()) break;
      if (Clock::now() > limit) return 6;
    }
    for (int node = 0; node < Posters; ++node) {
      for (int i = 0; i < PerPoster; ++i) {
        std::string text = "Poster " + std::to_string(node) + " reply " + std::to_string(i) +
                           "\xE3" "ends here\xE3";
        if (seen[text] != 1) return 5;
      }
    }
    return 0;
  });
  EXPECT_EQ(codes, std::vector<int>(Posters + 1, 0));
}

}  // namespace
}  // namespace kavel::test
