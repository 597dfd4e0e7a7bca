// A board directory for the sysop tools: drive C: mapped to a temporary
// directory, the data directory C:\GT made the current one (the tools work
// in theirs), the host's USER.CTL and USER.IDX written with the fixture
// library, KAVEL.CTL with the door's own record codec.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "door/data/control_file.h"
#include "fixtures/lib/hashes.h"
#include "fixtures/lib/host_dates.h"
#include "fixtures/lib/records.h"
#include "tests/support/host_user_files.h"
#include "tests/support/temp_dir.h"

namespace kavel::test {

struct ToolsBoard {
  TempDir tmp;
  std::string data;  // native path of C:\GT
  std::string previousDir;

  ToolsBoard() {
    setenv("DOS_DRIVE_C", tmp.path().c_str(), 1);
    data = tmp / "GT";
    std::filesystem::create_directories(data);
    previousDir = std::filesystem::current_path().string();
    std::filesystem::current_path(data);
  }
  ~ToolsBoard() { std::filesystem::current_path(previousDir); }

  std::string Path(const std::string& name) const { return data + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) { WriteFile(Path(name), bytes); }
  std::string Read(const std::string& name) const { return ReadFile(Path(name)); }
  bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }

  // USER.CTL and USER.IDX in the data directory, as EncodeHostUserFiles
  // makes them.
  void WriteHostUsers(std::vector<fixture::User>& users, uint16_t slots = 61,
                      const std::function<void(fixture::HashIndex&)>& edit = {}) {
    HostUserFiles files = EncodeHostUserFiles(users, slots, 7000, edit);
    Write("USER.CTL", files.Ctl);
    Write("USER.IDX", files.Idx);
  }

  // KAVEL.CTL as the door writes it: its header and the records given.
  void WriteControlFile(const std::vector<ControlRecord>& records,
                        std::string_view revision = RevisionText) {
    ControlRecord header = ControlHeaderRecord(fixture::DosStamp(fixture::Date{}));
    header.UserName = std::string(revision);
    std::string bytes;
    for (const ControlRecord* r : Pointers(header, records)) {
      uint8_t buf[ControlRecordSize];
      EncodeControlRecord(*r, buf);
      bytes.append(reinterpret_cast<const char*>(buf), ControlRecordSize);
    }
    Write("KAVEL.CTL", bytes);
  }

  // The records of a KAVEL.CTL read back with the door's codec (the
  // header first).
  std::vector<ControlRecord> ReadControlFile(const std::string& name = "KAVEL.CTL") const {
    std::string bytes = Read(name);
    std::vector<ControlRecord> out;
    for (size_t off = 0; off + ControlRecordSize <= bytes.size(); off += ControlRecordSize) {
      ControlRecord r;
      DecodeControlRecord(reinterpret_cast<const uint8_t*>(bytes.data() + off), r);
      out.push_back(r);
    }
    return out;
  }

 private:
  static std::vector<const ControlRecord*> Pointers(const ControlRecord& header,
                                                    const std::vector<ControlRecord>& records) {
    std::vector<const ControlRecord*> out{&header};
    for (const ControlRecord& r : records) out.push_back(&r);
    return out;
  }
};

inline fixture::User HostUser(std::string name, uint32_t stamp = 0) {
  fixture::User u;
  u.Name = std::move(name);
  u.Stamp = stamp;
  return u;
}

// A door user as the door creates it, last used at `when`.
inline ControlRecord DoorUser(std::string key, fixture::Date when = fixture::Date{}) {
  return NewControlRecord(key, fixture::DosStamp(when));
}

}  // namespace kavel::test
