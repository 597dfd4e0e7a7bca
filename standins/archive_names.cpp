// Member names of ZIP, LZH and ARJ archives, read from their headers, so a
// stand-in can tell which members it must not let out.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "standins/common.h"
#include "standins/record_fields.h"

namespace kavel::standin {

namespace {

bool ReadAll(const std::string& path, std::vector<uint8_t>& data) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

uint64_t GetQword(const uint8_t* p, size_t off) {
  return static_cast<uint64_t>(GetDword(p, off)) | (static_cast<uint64_t>(GetDword(p, off + 4)) << 32);
}

std::string Text(const uint8_t* p, size_t n) { return std::string(reinterpret_cast<const char*>(p), n); }

}  // namespace

bool ZipMemberNames(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  std::vector<uint8_t> d;
  if (!ReadAll(path, d) || d.size() < 22) return false;
  // The end record sits at the end, behind a comment of at most 65535 bytes.
  size_t eocd = std::string::npos;
  size_t lowest = d.size() > 22 + 65535 ? d.size() - 22 - 65535 : 0;
  for (size_t i = d.size() - 22 + 1; i-- > lowest;)
    if (GetDword(d.data(), i) == 0x06054b50) {
      eocd = i;
      break;
    }
  if (eocd == std::string::npos) return false;
  uint64_t count = GetWord(d.data(), eocd + 10);
  uint64_t offset = GetDword(d.data(), eocd + 16);
  if ((count == 0xFFFF || offset == 0xFFFFFFFF) && eocd >= 20 &&
      GetDword(d.data(), eocd - 20) == 0x07064b50) {
    uint64_t z64 = GetQword(d.data(), eocd - 20 + 8);
    if (z64 + 56 > d.size() || GetDword(d.data(), z64) != 0x06064b50) return false;
    count = GetQword(d.data(), z64 + 32);
    offset = GetQword(d.data(), z64 + 48);
  }
  size_t at = offset;
  for (uint64_t n = 0; n < count; ++n) {
    if (at + 46 > d.size() || GetDword(d.data(), at) != 0x02014b50) return false;
    size_t nameLen = GetWord(d.data(), at + 28);
    size_t extra = GetWord(d.data(), at + 30);
    size_t comment = GetWord(d.data(), at + 32);
    if (at + 46 + nameLen > d.size()) return false;
    std::string name = Text(d.data() + at + 46, nameLen);
    if (!name.empty() && name.back() != '/' && name.back() != '\\') names.push_back(name);
    at += 46 + nameLen + extra + comment;
  }
  return true;
}

bool LzhMemberNames(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  std::vector<uint8_t> d;
  if (!ReadAll(path, d)) return false;
  size_t at = 0;
  while (at < d.size() && d[at] != 0) {
    if (at + 24 > d.size()) return false;
    const uint8_t* h = d.data() + at;
    std::string method = Text(h + 2, 5);
    if (method.size() != 5 || method[0] != '-' || method[1] != 'l' || method[4] != '-') return false;
    uint32_t packed = GetDword(h, 7);
    int level = h[20];
    std::string name, directory;
    size_t headerEnd = 0, ext = 0;
    if (level == 0 || level == 1) {
      size_t size = h[0] + 2u;
      size_t nameLen = h[21];
      if (at + size > d.size() || 22 + nameLen > size) return false;
      name = Text(h + 22, nameLen);
      headerEnd = size;
      if (level == 1) ext = size - 2;  // the base header ends with the first extension's size
    } else if (level == 2) {
      headerEnd = GetWord(h, 0);
      if (at + headerEnd > d.size() || headerEnd < 26) return false;
      ext = 24;
    } else {
      return false;  // level 3 headers are not read
    }
    // Extension headers: size (counting itself), type, data.
    if (ext) {
      size_t p = at + ext;
      size_t next = GetWord(d.data(), p);
      p += 2;
      while (next) {
        if (next < 3 || p + next > d.size()) return false;
        uint8_t type = d[p];
        std::string data = Text(d.data() + p + 1, next - 3);
        if (type == 0x01) name = data;
        if (type == 0x02) directory = data;
        p += next - 2;
        next = GetWord(d.data(), p);
        p += 2;
      }
    }
    std::string full = directory.empty() ? name : directory + "/" + name;
    for (char& c : full)
      if (static_cast<uint8_t>(c) == 0xFF) c = '/';
    if (method != "-lhd-" && !full.empty()) names.push_back(full);
    // Level 1 counts its extension headers in the packed size, level 2 in
    // the header size: the next header follows the data either way.
    at += headerEnd + packed;
    if (at > d.size()) return false;
  }
  return true;
}

namespace {

uint32_t Crc32(const uint8_t* p, size_t n) {
  uint32_t crc = 0xFFFFFFFF;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Walks the headers of an ARJ archive; `rename` may rewrite a member's
// name in place (same length), and the header's CRC is then put right.
bool WalkArj(std::vector<uint8_t>& d, std::vector<std::string>& names, bool rename) {
  names.clear();
  size_t at = 0;
  bool first = true;
  while (true) {
    if (at + 4 > d.size() || d[at] != 0x60 || d[at + 1] != 0xEA) return false;
    size_t size = GetWord(d.data(), at + 2);
    if (size == 0) return !first;
    const uint8_t* b = d.data() + at + 4;
    if (at + 4 + size + 4 > d.size() || size < 30) return false;
    size_t firstSize = b[0];
    int type = b[6];
    uint32_t packed = GetDword(b, 12);
    if (firstSize >= size) return false;
    size_t nameEnd = firstSize;
    while (nameEnd < size && b[nameEnd] != 0) ++nameEnd;
    std::string name = Text(b + firstSize, nameEnd - firstSize);
    size_t p = at + 4 + size + 4;  // past the header's CRC
    while (true) {
      if (p + 2 > d.size()) return false;
      size_t extSize = GetWord(d.data(), p);
      p += 2;
      if (extSize == 0) break;
      p += extSize + 4;
    }
    // The archive's own header (the first) carries no data.
    if (!first) {
      if (type == 0 || type == 1) names.push_back(name);
      if (rename && EscapingName(name)) {
        std::fill(d.begin() + static_cast<long>(at + 4 + firstSize),
                  d.begin() + static_cast<long>(at + 4 + nameEnd), '_');
        PutDword(d.data(), at + 4 + size, Crc32(d.data() + at + 4, size));
      }
      p += packed;
    }
    first = false;
    at = p;
  }
}

}  // namespace

bool ArjMemberNames(const std::string& path, std::vector<std::string>& names) {
  std::vector<uint8_t> d;
  return ReadAll(path, d) && WalkArj(d, names, false);
}

bool ArjDefusedCopy(const std::string& path, const std::string& copy) {
  std::vector<uint8_t> d;
  std::vector<std::string> names;
  if (!ReadAll(path, d) || !WalkArj(d, names, true)) return false;
  std::ofstream out(copy, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(d.data()), static_cast<std::streamsize>(d.size()));
  return static_cast<bool>(out.flush());
}

}  // namespace kavel::standin
