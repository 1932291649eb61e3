// Motorola S-record text: the firmware images the boxes are sent.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct SRecord {
  char type = 0;               // '0'..'9'
  std::vector<uint8_t> bytes;  // count byte, address, data, checksum: as on the wire
};

// The checksum of a record: the one's complement of the low byte of the sum
// of the count, address and data bytes.
uint8_t SRecordChecksum(const uint8_t* bytes, size_t n);

// Splits S-record text into records. Lines end at CR and/or LF; blank lines
// are skipped. False at the first line that does not begin with "S", has
// an odd or non-hex digit, or whose count disagrees with its length; `error`
// then names the line. Checksums are not judged here (the box judges them).
bool ParseSRecords(std::string_view text, std::vector<SRecord>& out, std::string* error = nullptr);

// True when the record's last byte is its checksum.
bool SRecordChecksumValid(const SRecord& r);

// One record as text ("S2" + hex), from its type, 24- or 16-bit address and data.
std::string FormatSRecord(char type, uint32_t address, const uint8_t* data, size_t n);
