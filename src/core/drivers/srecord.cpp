/*
 * Turns S-record text into lists of raw bytes and builds single records back into text.
 * ParseSRecords checks the form of each line but leaves the checksum alone, so a caller that needs
 * it tested calls SRecordChecksumValid on the records afterwards. FormatSRecord fills in the
 * checksum with the same function that this test uses.
 */
#include "drivers/srecord.h"

#include <cstdio>

namespace {
int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

int AddressBytes(char type) {
  switch (type) {
    case '0': case '1': case '5': case '9': return 2;
    case '2': case '6': case '8': return 3;
    case '3': case '7': return 4;
    default: return 2;
  }
}
}  // namespace

uint8_t SRecordChecksum(const uint8_t* bytes, size_t n) {
  uint32_t sum = 0;
  for (size_t i = 0; i < n; ++i) sum += bytes[i];
  // The bytes 03 00 00 sum to 3, whose complement cut to a byte is FC, as in the record
  // S9030000FC.
  return static_cast<uint8_t>(~sum);
}

bool SRecordChecksumValid(const SRecord& r) {
  return r.bytes.size() >= 2 && SRecordChecksum(r.bytes.data(), r.bytes.size() - 1) == r.bytes.back();
}

bool ParseSRecords(std::string_view text, std::vector<SRecord>& out, std::string* error) {
  out.clear();
  size_t pos = 0;
  int lineNo = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // Skipping the whole run of line ends makes CR LF one end.
    pos = end;
    while (pos < text.size() && (text[pos] == '\r' || text[pos] == '\n')) ++pos;
    ++lineNo;
    if (line.empty()) continue;
    auto fail = [&](const char* why) {
      if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
      return false;
    };
    if (line.size() < 4 || line[0] != 'S') return fail("not an S-record");
    SRecord r;
    r.type = line[1];
    if ((line.size() - 2) % 2) return fail("odd number of hex digits");
    for (size_t i = 2; i + 1 < line.size(); i += 2) {
      int hi = Hex(line[i]), lo = Hex(line[i + 1]);
      if (hi < 0 || lo < 0) return fail("not a hex digit");
      r.bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    // The count leaves out its own byte: S9030000FC has 4 bytes and the count 3.
    if (r.bytes.empty() || r.bytes[0] + 1u != r.bytes.size()) return fail("count disagrees");
    out.push_back(std::move(r));
  }
  return true;
}

std::string FormatSRecord(char type, uint32_t address, const uint8_t* data, size_t n) {
  std::vector<uint8_t> b;
  int addr = AddressBytes(type);
  // A type 2 record with 16 data bytes counts 3 + 16 + 1 = 20, hex 14. The count is one byte, so n
  // may be at most 251 for this type.
  b.push_back(static_cast<uint8_t>(addr + n + 1));
  for (int i = addr - 1; i >= 0; --i) b.push_back(static_cast<uint8_t>(address >> (8 * i)));
  b.insert(b.end(), data, data + n);
  b.push_back(SRecordChecksum(b.data(), b.size()));
  std::string s = "S";
  s += type;
  char hex[3];
  for (uint8_t v : b) {
    std::snprintf(hex, sizeof hex, "%02X", v);
    s += hex;
  }
  return s;
}
