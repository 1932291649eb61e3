#include "drivers/heron_protocol.h"

#include <cstring>

#include "drivers/signal_interface.h"

namespace heron {

uint8_t AnalogConfigByte(uint8_t analogMask, const uint8_t* gains) {
  uint8_t b = 0;
  if (analogMask & 1) b |= gains && gains[0] > 1 ? kAnalogAGain : kAnalogA;
  if (analogMask & 2) b |= gains && gains[1] > 1 ? kAnalogBGain : kAnalogB;
  if (analogMask & 4) b |= kAnalogC;
  return b;
}

uint8_t DigitalConfigByte(uint8_t timingMask, uint8_t countMask, uint8_t motionMask) {
  uint8_t b = 0;
  if (timingMask & 1) b |= kTiming1;
  if (timingMask & 2) b |= kTiming2;
  if (countMask & 1) b |= kCount1;
  if (countMask & 2) b |= kCount2;
  if (motionMask) b |= kMotion;
  return b;
}

size_t RecordLength(uint8_t header, size_t sampleLength) {
  // The box's own 0xF0 record besides the stream's; it never sends values (0x30).
  if ((header & 0xF0) == 0xF0) return 5;
  if ((header & 0xF0) == kRecValue) return 0;
  return StreamRecordLength(header, sampleLength);
}

uint8_t StateChecksum(const uint8_t* bytes, size_t n) {
  uint32_t sum = 0;
  for (size_t i = 0; i < n; ++i) sum += bytes[i];
  return static_cast<uint8_t>(~sum);
}

Identification ParseIdentification(const uint8_t* reply, size_t n, bool garbled) {
  Identification id;
  if (garbled) {
    id.heron = true;
    id.needsPatch = true;
    return id;
  }
  if (n < kIdentifyLength || std::memcmp(reply, kModelName, kModelNameLength) != 0) return id;
  id.heron = true;
  id.model.assign(reinterpret_cast<const char*>(reply), kModelNameLength);
  id.version.assign(reinterpret_cast<const char*>(reply) + kModelNameLength, 4);
  if (n > kIdentifyLength) {
    // After the version: "RAM" with its firmware running, else a self-test word.
    if (n >= 15 && std::memcmp(reply + 12, "RAM", 3) == 0) return id;
    id.needsFirmware = true;
    for (size_t i = 12; i < 16 && i < n; ++i) id.selfTest = (id.selfTest << 8) | reply[i];
    return id;
  }
  id.needsFirmware = true;
  id.needsPatch = id.version[0] == '1' && id.version[2] == '0';
  return id;
}

}  // namespace heron
