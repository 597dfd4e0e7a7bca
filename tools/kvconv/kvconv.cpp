/*
 * Converts a door control file by asking the sysop for one of three conversions, checking the
 * source's revision and copying its records into KAVEL.NEW, which takes the name KAVEL.CTL only at
 * the end. Each record passes through OldControlRecord, whichever layout it came from, and is then
 * encoded for the target. Users the host does not know are dropped, and for Revision 7 a user's
 * conference flags move into a file of their own named after the host's user stamp. Errors at any
 * depth are thrown as ToolExit and become a message and exit code in RunKvConv.
 */
#include "tools/kvconv/kvconv.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "door/records/bytes.h"
#include "door/records/control_record.h"
#include "door/records/old_control_layouts.h"
#include "platform/dos.h"
#include "tools/gtuser1/gtuser1.h"
#include "tools/gtuser1/tool_exit.h"
#include "tools/gtuser1/tool_files.h"
#include "tools/kvuser/user_list.h"

namespace kavel {

namespace {

[[noreturn]] void Fail(int number, std::string_view name) {
  throw ToolExit{number, KvConvErrorText(number, name)};
}

enum class Source { Teldo, Release10 };
enum class Target { Revision6, Revision7 };

struct Conversion {
  Source From;
  Target To;
  const char* FromName;
  const char* ToName;
  const char* Banner;
};

// Run indexes this with the menu choice less one, so the order must match ShowMenu's: choice 3
// takes entry 2, release 1.0 to Revision 7.
constexpr Conversion Conversions[3] = {
    {Source::Teldo, Target::Revision6, "TELDO", "KAVEL 1.0", "Converting TD to KV 1.0"},
    {Source::Teldo, Target::Revision7, "TELDO", "KAVEL 1.1 or 1.2", "Converting TD to KV 1.1"},
    {Source::Release10, Target::Revision7, "KAVEL 1.0", "KAVEL 1.1 or 1.2", "Converting KV 1.0 to KV 1.1"},
};

// Pads on the left, so 42 at width 5 gets three blanks in front. Longer text is returned whole,
// since the unsigned width - s.size() would otherwise wrap to a huge count.
std::string RightAligned(const std::string& s, size_t width) {
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

class Converter {
 public:
  Converter(ToolConsole& con, time_t now) : con_(con), now_(now) {
    std::string dir = dos::GetCurrentDir();
    if (dir.size() > 1 && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
    userDirPath_ = dir + "\\KAVELUSR";
  }

  int Run() {
    con_.ClearScreen();
    con_.Line("KVCONV " + std::string(KvConvVersion) + " - KAVEL control file converter");
    ShowMenu();
    int choice = Select();
    // Quitting, the end of the input and a refusal in Confirm all end with code 0, before any file
    // has been opened.
    if (choice == 0) return 0;
    const Conversion& c = Conversions[choice - 1];
    if (!Confirm(c)) return 0;
    if (c.From == Source::Teldo) return FromTeldo(c);
    return FromRelease10(c);
  }

 private:
  void ShowMenu() {
    con_.Line();
    con_.Line("This program updates the control file used by KAVEL.");
    con_.Line();
    con_.Line("It *must* be run from the same directory that contains your current TELDO or");
    con_.Line("KAVEL control files. This is your \"GTPATH\" directory on single node systems");
    con_.Line("or the \"LANPATH\" directory on multiple node systems. This directory should");
    con_.Line("also contain GT's USER.CTL and USER.IDX files.");
    con_.Line();
    con_.Line("KAVEL 1.1, 1.2 and 1.3 all use the same format .CTL file.");
    con_.Line("No conversion is necessary if you are already using KAVEL 1.1.");
    con_.Line();
    con_.Line("Choose the conversion you require or Q to exit:");
    con_.Line();
    for (const char* choice : {"     1) TELDO     to KAVEL 1.0", "     2) TELDO     to KAVEL 1.1 format",
                               "     3) KAVEL 1.0 to KAVEL 1.1 format", "     Q)uit"}) {
      con_.Line(choice);
      con_.Line();
    }
  }

  static char First(const std::string& line) {
    // An empty line gives '\0', which matches no choice: a bare Enter makes Select and
    // OverwriteQuestion ask again, and counts as No in Confirm.
    char c = line.empty() ? '\0' : line[0];
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  }

  // 1 .. 3, or 0 for Q (and for the end of the input).
  int Select() {
    con_.Write("Select: ");
    for (;;) {
      std::string line;
      if (!con_.ReadLine(line)) return 0;
      char c = First(line);
      if (c >= '1' && c <= '3') return c - '0';
      if (c == 'Q') {
        con_.ClearRow();
        return 0;
      }
      con_.ClearRow();
      con_.Write("Please enter 1, 2, 3 or Q");
      // The sysop's Enter has left the cursor one row below the prompt. The hint is written there,
      // and BackUp(1) then returns to the prompt's row and clears the wrong answer before the
      // prompt is written again.
      con_.BackUp(1);
      con_.Write("Select: ");
    }
  }

  bool Confirm(const Conversion& c) {
    con_.Line();
    con_.Line("Preparing to convert the control file as detailed below:");
    con_.Line();
    con_.Line("     From: " + std::string(c.FromName));
    con_.Line();
    con_.Line("       To: " + std::string(c.ToName));
    con_.Line();
    con_.Write("Proceed? [y/N] ");
    std::string line;
    // Only a line beginning with y or Y goes on; the end of the input counts as a refusal.
    if (con_.ReadLine(line) && First(line) == 'Y') return true;
    con_.Line();
    con_.Line("Conversion aborted.");
    return false;
  }

  void Rename(const std::string& from, const std::string& to) {
    con_.Line("Renaming " + from + " to " + to);
    if (dos::RenameFile(from, to).Failed()) Fail(3, from);
  }

  // The name string at the start of KAVEL.CTL; false when there is none.
  bool ControlFileRevision(std::string& revision) {
    std::string start;
    dos::Result error;
    if (!ReadFileStart("KAVEL.CTL", 30, start, &error)) {
      // Only a missing file is an answer for the caller to judge. With any other error KAVEL.CTL
      // may well exist, so the run stops instead of treating the name as free.
      if (error == dos::FileNotFound) return false;
      Fail(1, "KAVEL.CTL");
    }
    // ReadFileStart returns fewer bytes for a short file; the zeros fill the buffer up again so
    // that decoding the name stays inside it.
    start.resize(30, '\0');
    revision = GetPString(reinterpret_cast<const uint8_t*>(start.data()), 0, 29);
    return true;
  }

  // True when KAVEL.CTL is to be replaced by the new file at the end
  // (the sysop chose O); false when it was renamed away.
  bool OverwriteQuestion(const std::string& suffix) {
    con_.Line();
    con_.Line("A KAVEL.CTL file of the requested version already exists!");
    con_.Line();
    con_.Write("A)bort, O)verwrite or R)ename: ");
    for (;;) {
      std::string line;
      // The end of the input counts as A; otherwise the loop would ask forever without a sysop to
      // answer.
      char c = con_.ReadLine(line) ? First(line) : 'A';
      if (c == 'A') {
        con_.Line("Conversion aborted.");
        // The message is empty because the abort has just been announced; RunKvConv then only
        // passes on code 1. KAVEL.NEW has not been created yet at this point.
        throw ToolExit{1, ""};
      }
      if (c == 'O') return true;
      if (c == 'R') {
        Rename("KAVEL.CTL", "KAVEL" + suffix + ".CTL");
        return false;
      }
      con_.Line();
      con_.Write("Please enter A, O or R");
      // Line() above has moved one row further down than in Select, so the way back to the
      // question is two rows.
      con_.BackUp(2);
      con_.Write("A)bort, O)verwrite or R)ename: ");
    }
  }

  int FromTeldo(const Conversion& c) {
    DataFile source;
    if (OpenToolFile(source, "TELDO.CTL", TeldoRecordSize, false).Failed()) Fail(1, "TELDO.CTL");
    uint8_t buf[TeldoRecordSize] = {};
    OldControlRecord header;
    // The outcome is kept rather than acted on at once, so that an unreadable record and a wrong
    // revision share one exit that closes the source first. The buffer starts as zeros, so
    // decoding is defined even after a failed read.
    bool read = source.ReadRecord(0, buf).Ok();
    DecodeTeldoRecord(buf, header);
    if (!read || header.UserName != TeldoRevision) {
      CloseToolFile(source);
      Fail(4, "TELDO.CTL");
    }

    const bool toRevision7 = c.To == Target::Revision7;
    bool overwrite = false;
    std::string revision;
    if (ControlFileRevision(revision)) {
      const std::string_view own = toRevision7 ? RevisionText : Revision6Text;
      const std::string_view other = toRevision7 ? Revision6Text : RevisionText;
      // The same revision leaves the choice to the sysop, while the other known one is set aside
      // under its own number: a Revision 6 file found when converting to Revision 7 becomes
      // KAVEL10.CTL. An unknown revision stops the run and stays where it is.
      if (revision == own) overwrite = OverwriteQuestion(toRevision7 ? "11" : "10");
      else if (revision == other) Rename("KAVEL.CTL", toRevision7 ? "KAVEL10.CTL" : "KAVEL11.CTL");
      else Fail(6, "KAVEL.CTL");
    }

    DataFile target;
    if (OpenToolFile(target, "KAVEL.NEW", toRevision7 ? ControlRecordSize : Revision6RecordSize, true).Failed())
      Fail(2, "KAVEL.NEW");
    Convert(c, source, target);
    CloseToolFile(source);
    CloseToolFile(target);
    // An overwritten file goes only once its replacement is complete.
    if (overwrite && dos::DeleteFile("KAVEL.CTL").Failed()) Fail(255, "Erase AOR");
    Rename("KAVEL.NEW", "KAVEL.CTL");
    con_.Line("Operation successful");
    return 0;
  }

  int FromRelease10(const Conversion& c) {
    std::string revision;
    // Here KAVEL.CTL is the source itself, so a missing file is error 5 and a revision other than
    // 6 is error 4, both before KAVEL.NEW is created.
    if (!ControlFileRevision(revision)) Fail(5, "KAVEL.CTL");
    if (revision != Revision6Text) Fail(4, "KAVEL.CTL");
    DataFile source, target;
    if (OpenToolFile(source, "KAVEL.CTL", Revision6RecordSize, false).Failed()) Fail(1, "KAVEL.CTL");
    if (OpenToolFile(target, "KAVEL.NEW", ControlRecordSize, true).Failed()) {
      CloseToolFile(source);
      Fail(2, "KAVEL.NEW");
    }
    Convert(c, source, target);
    CloseToolFile(source);
    CloseToolFile(target);
    // The source must give up its name before the new file can take it. If the second rename
    // fails, the old data is in KAVEL10.CTL and the result in KAVEL.NEW.
    Rename("KAVEL.CTL", "KAVEL10.CTL");
    Rename("KAVEL.NEW", "KAVEL.CTL");
    con_.Line("Operation successful");
    return 0;
  }

  void Convert(const Conversion& c, DataFile& source, DataFile& target) {
    con_.Line(c.Banner);
    const uint16_t size = c.From == Source::Teldo ? TeldoRecordSize : Revision6RecordSize;
    std::vector<uint8_t> in(size), out(c.To == Target::Revision7 ? ControlRecordSize : Revision6RecordSize);
    const uint32_t count = source.RecordCount();
    uint32_t written = 0;
    // The target has its own record counter, so dropped users leave no gaps: if source record 2 of
    // 1 to 3 is unknown to the host, record 3 lands in slot 2.
    auto write = [&] {
      if (target.WriteRecord(written++, out.data()).Failed()) Fail(2, "KAVEL.NEW");
    };

    if (count > 0 && source.ReadRecord(0, in.data()).Ok()) {
      OldControlRecord header;
      Decode(c, in.data(), header);
      // Record 0 is the header, and its name field holds the revision text that
      // ControlFileRevision reads in a later run. It must therefore be replaced with the target's
      // text, not copied.
      header.UserName = std::string(c.To == Target::Revision7 ? RevisionText : Revision6Text);
      Encode(c, header, out.data());
      write();
    }
    con_.Line();
    con_.Line();
    con_.Line("Processing...");
    unsigned converted = 0;
    for (uint32_t i = 1; i < count; ++i) {
      if (source.ReadRecord(i, in.data()).Failed()) break;
      OldControlRecord user;
      Decode(c, in.data(), user);
      // Besides answering, this fills unit_.FoundUser, from which the stamp is taken below. The
      // check must come first, or the stamp would belong to the user found before.
      if (!FindHostUser(unit_, user.UserName)) {
        con_.Line("Invalid User - " + Capitalise(user.UserName));
        continue;
      }
      ++converted;
      const uint32_t stamp = unit_.FoundUser.UserStamp;
      Encode(c, user, out.data());
      // Revision 6 keeps the conference flags inside the record, so only Revision 7 needs the
      // separate file. From TELDO the flags of conferences 0 to 509 are taken, from release 1.0
      // those of 0 to 767.
      if (c.To == Target::Revision7)
        WriteUserSettings(stamp, user.Flags.data(), c.From == Source::Teldo ? 510 : 768);
      con_.Line(RightAligned(std::to_string(converted), 5) + " - " +
                RightAligned(std::to_string(stamp), 4) + " - " + Capitalise(user.UserName));
      write();
    }
  }

  static void Decode(const Conversion& c, const uint8_t* in, OldControlRecord& r) {
    if (c.From == Source::Teldo) DecodeTeldoRecord(in, r);
    else DecodeRevision6Record(in, r);
  }

  void Encode(const Conversion& c, const OldControlRecord& r, uint8_t* out) {
    // TELDO stores the last use as text, which is converted with the run's start time; release 1.0
    // already has the number.
    const uint32_t lastUsed = c.From == Source::Teldo ? TeldoLastUse(r.LastUseText, now_) : r.LastUsed;
    if (c.To == Target::Revision6) {
      EncodeRevision6(r, lastUsed, out);
      return;
    }
    uint8_t zero[ControlRecordSize] = {};
    ControlRecord v;
    // Decoding a zeroed record gives the fields that have no source in the old layouts a defined
    // start value before the known ones are set.
    DecodeControlRecord(zero, v);
    v.UserName = r.UserName;
    v.InDoor = 2;
    v.LastUsed = lastUsed;
    v.TimesUsed = r.TimesUsed;
    v.PromptTimeout = r.PromptTimeout;
    v.Protocol = r.Protocol;
    v.Archiver = r.Archiver;
    v.MaxPacketK = r.MaxPacketK;
    v.MaxPerConference = r.MaxPerConference;
    v.MaxPerPacket = r.MaxPerPacket;
    v.KbDownloaded = r.KbDownloaded;
    v.MsgsUploaded = r.MsgsUploaded;
    v.Bps = r.Bps;
    v.LastDownload = r.LastDownload;
    // One old setting governs two new ones: any nonzero value turns on both automatic download and
    // automatic logoff. Welcome and goodbye below are split the same way.
    v.AutoDownload = v.AutoLogoff = r.AutoDownloadLogoff != 0;
    v.ListNewFiles = r.ListNewFiles != 0;
    v.NewBulletins = r.NewBulletins != 0;
    v.NewsMode = r.NewsMode;
    v.SendWelcome = v.SendGoodbye = r.WelcomeGoodbye != 0;
    v.SendNdx = true;
    v.JoinedOnlyDat = v.HiddenHeaders = false;
    v.ZeroPacket = r.ZeroPacket != 0;
    v.SendOwnReplies = r.SendOwnReplies != 0;
    v.JoinOffset = r.JoinOffset;
    v.DoorVersion = 0;
    EncodeControlRecord(v, out);
  }

  // TELDO's record in release 1.0's layout; conferences 512 .. 767, which
  // TELDO does not know, get flag 3 ("ALL").
  static void EncodeRevision6(const OldControlRecord& teldo, uint32_t lastUsed, uint8_t* out) {
    OldControlRecord r = teldo;
    r.LastUsed = lastUsed;
    r.InDoor = 2;
    r.JoinOffset = 50;
    // resize fills only the bytes it adds, so TELDO's own flags stay. Each added 0xFF holds four
    // two-bit flags, all of value 3.
    r.Flags.resize(Revision6FlagBytes, 0xFF);
    EncodeRevision6Record(r, out);
  }

  void WriteUserSettings(uint32_t stamp, const uint8_t* flags, unsigned conferences) {
    // With no stamp there is no user number to name the file after, so no settings are written.
    if (stamp == 0) return;
    const std::string path = userDirPath_ + "\\" + std::to_string(stamp) + ".CTL";
    DataFile file;
    dos::Result e = OpenToolFile(file, path, ConferenceSettingSize, true);
    // The directory is made only when the first open fails for want of it, then the open is tried
    // once more. If the directory exists, the first error stands and ends the run with code 2.
    if (e.Failed() && !dos::DirectoryExists(userDirPath_)) {
      if (dos::MakeDir(userDirPath_).Failed()) Fail(7, userDirPath_);
      e = OpenToolFile(file, path, ConferenceSettingSize, true);
    }
    if (e.Failed()) Fail(2, path);
    uint32_t written = 0;
    uint8_t buf[ConferenceSettingSize];
    for (unsigned n = 0; n < conferences; ++n) {
      const uint8_t mode = TwoBitFlag(flags, n);
      // Mode 3 is expressed by the absence of a record. Flags 1, 3, 2 for conferences 0, 1, 2 give
      // two records, numbered 0 and 2; each carries its conference number, so its position in the
      // file does not matter.
      if (mode == 3) continue;
      ConferenceSetting s;
      s.ConfNumber = static_cast<uint16_t>(n);
      s.SavedLastRead = 0;
      s.ScanMode = mode;
      EncodeConferenceSetting(s, buf);
      if (file.WriteRecord(written++, buf).Failed()) {
        CloseToolFile(file);
        Fail(2, path);
      }
    }
    CloseToolFile(file);
    if (written == 0) (void)dos::DeleteFile(path);  // an empty file left behind says the same
  }

  ToolConsole& con_;
  time_t now_;
  std::string userDirPath_;
  GtUser1 unit_;
};

}  // namespace

std::string KvConvErrorText(int number, std::string_view name) {
  std::string n(name), message;
  switch (number) {
    case 1: message = " - Cannot open file: " + n; break;
    case 2: message = " - Cannot create file: " + n; break;
    case 3: message = " - Unable to rename: " + n; break;
    case 4: message = " - Incorrect original " + n + " version."; break;
    case 5: message = " - " + n + " must be in the current directory."; break;
    case 6: message = " - Unknown " + n + " version."; break;
    case 7: message = " - Cannot create directory: " + n; break;
    default: message = " - Unspecified KVCONV error! " + n; break;
  }
  return "\n\n*** ERROR: " + std::to_string(number) + message + "\n";
}

// The one place where ToolExit is caught, including those FindHostUser throws when the host's
// files cannot be opened. The message is flushed before the code goes back to main.
int RunKvConv(ToolConsole& con, time_t now) {
  try {
    return Converter(con, now).Run();
  } catch (const ToolExit& e) {
    con.Write(e.message);
    con.Flush();
    return e.code;
  }
}

}  // namespace kavel
