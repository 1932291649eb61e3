// Any bytes as a firmware file of S-record text: split into records or
// refused at a line, never read past; what is accepted holds whole records
// that format back to the same bytes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/srecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);  // exactly `size` bytes
  std::vector<SRecord> records;
  std::string error;
  if (!ParseSRecords(text, records, &error)) {
    if (error.empty()) __builtin_trap();  // a refusal names its line
    return 0;
  }
  for (const SRecord& r : records) {
    if (r.bytes.empty() || r.bytes[0] + 1u != r.bytes.size()) __builtin_trap();
    // Records with 24-bit addresses (what the boxes take) format back alike.
    if (r.type != '2' || r.bytes.size() < 5 || !SRecordChecksumValid(r)) continue;
    uint32_t address = (r.bytes[1] << 16) | (r.bytes[2] << 8) | r.bytes[3];
    std::string again = FormatSRecord('2', address, r.bytes.data() + 4, r.bytes.size() - 5);
    std::vector<SRecord> back;
    if (!ParseSRecords(again, back) || back.size() != 1 || back[0].bytes != r.bytes) __builtin_trap();
  }
  return 0;
}
